/*
 * With no handler installed, MessageBoxW and AfxMessageBox record each request and answer with the
 * default button: IDOK, or IDYES for MB_YESNO. With a handler installed, the handler receives the
 * request, its answer is returned and nothing is recorded.
 */
#include "platform/win32/message_box.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageBox, RecordsWhileNoHandlerIsInstalledAndAnswersDefault)
{
    // Recording is shared state, so each test clears it before counting boxes.
    ClearRecordedMessageBoxes();
    SetApplicationName(L"Calvether");
    EXPECT_EQ(MessageBoxW(nullptr, L"text", L"Quillmoor", MB_ICONINFORMATION), IDOK);
    // AfxMessageBox takes its caption from the name given to SetApplicationName.
    EXPECT_EQ(AfxMessageBox(L"framework box"), IDOK);
    EXPECT_EQ(MessageBoxW(nullptr, L"Do you want to Close Application ?", L"Quillmoor", MB_YESNO | MB_ICONQUESTION), IDYES);
    const auto boxes = RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, L"text");
    EXPECT_EQ(boxes[0].caption, L"Quillmoor");
    EXPECT_EQ(boxes[1].caption, L"Calvether");
    EXPECT_EQ(boxes[2].type, MB_YESNO | MB_ICONQUESTION);
}

TEST(MessageBox, AnInstalledHandlerShowsTheBox)
{
    ClearRecordedMessageBoxes();
    std::wstring seen;
    auto previous = SetMessageBoxHandler([&](const MessageBoxRequest& r) {
        seen = r.text + L"/" + r.caption;
        return IDNO;
    });
    // A null caption reaches the handler as "Error".
    EXPECT_EQ(MessageBoxW(nullptr, L"q", nullptr, MB_YESNO), IDNO);
    // SetMessageBoxHandler returns the handler it replaces. Putting that one back leaves later
    // tests in recording mode.
    SetMessageBoxHandler(std::move(previous));
    EXPECT_EQ(seen, L"q/Error");
    EXPECT_TRUE(RecordedMessageBoxes().empty());
}

} // namespace
