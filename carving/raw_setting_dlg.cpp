/*
 * Runs the signature editor. The user picks a settings file through a save dialog, which opens it
 * for writing from empty. Each Save checks the fields, builds a SettingsRecord, encodes it and
 * writes it at the next whole-record boundary. The help buttons, their tooltips and their texts
 * share one table, so m_help[i] belongs to kFieldHelp[i] in every loop. Each outcome is shown in
 * an information box, and Save writes nothing until a file is open.
 */
#include "raw_setting_dlg.h"

#include "imaging/edition_identity.h"
#include "platform/framework/cfiledialog.h"
#include "platform/win32/crt_numbers.h"
#include "resources/resource_ids.h"

using namespace res::signature_editor;

namespace {

// The help buttons with their texts, also their tooltips.
struct FieldHelp {
    int id;
    const wchar_t* text;
};
const FieldHelp kFieldHelp[] = {
    {kExtensionHelp, L"Enter file extention .\n Example 'jpg','mp3','avi',..etc.\n Do not put a dot(.) before extention(i.e .mp3)"},
    {kStartSignatureHelp, L"here enter the file signature that happens to be in the starting of the file.\n example "
                          L"0x89,0x50,0x4E,0x47  for png File"},
    {kEndSignatureHelp, L"here enter the file signature that happens to be in the end of the file.\n Example "
                        L"0x49,0x45,0x4E,0x44,0xAE,0x42,0x60,0x82 for png File.\n its optional Field .you can leave it "
                        L"if you dont know ."},
    {kSizeFieldOffsetHelp, L"if  the size of file is given in the header and you know its offset please enter that "
                           L"offset here.\n its optional Field .you can leave it if you don't know."},
    {kSizeFieldBytesHelp, L"if  you know how many bytes represents size please enter that number of bytes  here.\n its "
                          L"optional Field .you can leave it ifyou  don't know."},
    {kSizeIncludesHeaderHelp, L"check this checkbox if the size alkso includes the header size else leave it.\n its "
                              L"optional Field .you can leave it if you don't know."},
    {kHeaderSizeHelp, L"please enter the header size in bytes here.\n its optional Field .you can leave it if you don't "
                      L"know."},
    {kSkipSizeHelp, L"when we find the file signature you mentioned  above we can skip further file scanning by an "
                    L"amount you enter here.\n For example mp3 are generally greater then 2 mb .so you can enter 2097152 "
                    L"bytes here.\n its optional Field .you can leave it ."},
    {kApproxSizeHelp, L"Enter approx file size here.\n its optional Field .you can leave it if you don't know."},
    {kCategoryHelp, L"Enter the name of category you want to put these files under"},
    {kStartSignatureOffsetHelp, L"Here enter offset of starting signature in File.Value should be less than 512.By "
                                L"default its zero."},
};
// The count must equal the eleven slots of m_help, which DoDataExchange, OnInitDialog and
// OnFieldHelp index by table position.
static_assert(std::size(kFieldHelp) == 11);

constexpr const wchar_t* kSettingsFileFilter = L".Text Files (*.txt)|*txt||";
constexpr DWORD kSettingsFileDialogFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ENABLESIZING;

} // namespace

BEGIN_MESSAGE_MAP(RawSettingDlg, CDialog)
    ON_BN_CLICKED(kChooseFile, &RawSettingDlg::OnChooseFile)
    ON_BN_CLICKED(kSave, &RawSettingDlg::AppendSignatureRecord)
    ON_COMMAND_RANGE(kExtensionHelp, kCategoryHelp, &RawSettingDlg::OnFieldHelp)
    ON_COMMAND_RANGE(kStartSignatureOffsetHelp, kStartSignatureOffsetHelp, &RawSettingDlg::OnFieldHelp)
END_MESSAGE_MAP()

RawSettingDlg::RawSettingDlg(CWnd* parent) : CDialog(res::kSignatureEditor, parent) {}

// Ending the dialog closes its file.
RawSettingDlg::~RawSettingDlg() = default;

void RawSettingDlg::DoDataExchange(CDataExchange* exchange)
{
    CDialog::DoDataExchange(exchange);
    DDX_Control(exchange, kExtension, m_extension);
    DDX_Control(exchange, kStartSignature, m_startSignature);
    DDX_Control(exchange, kEndSignature, m_endSignature);
    DDX_Control(exchange, kSizeFieldOffset, m_sizeFieldOffset);
    DDX_Control(exchange, kSizeFieldBytes, m_sizeFieldBytes);
    DDX_Control(exchange, kHeaderSize, m_headerSize);
    DDX_Control(exchange, kSkipSize, m_skipSize);
    DDX_Control(exchange, kApproxSize, m_approxSize);
    DDX_Control(exchange, kCategory, m_category);
    DDX_Control(exchange, kFilePath, m_filePath);
    DDX_Control(exchange, kStartSignatureOffset, m_startSignatureOffset);
    DDX_Control(exchange, kSizeIncludesHeader, m_sizeIncludesHeader);
    DDX_Control(exchange, kSave, m_save);
    DDX_Control(exchange, kOk, m_ok);
    DDX_Control(exchange, kCancel, m_cancel);
    // Bound in table order, so m_help[i] is the button whose id is kFieldHelp[i].id and later
    // loops can pair a button with its text by index.
    for (std::size_t i = 0; i < std::size(kFieldHelp); ++i)
        DDX_Control(exchange, kFieldHelp[i].id, m_help[i]);
}

BOOL RawSettingDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (std::size_t i = 0; i < std::size(kFieldHelp); ++i) {
        m_help[i].SetTooltip(kFieldHelp[i].text);
        m_help[i].SetImage(res::kHelpImage);
    }
    m_cancel.SetImage(res::kCancelImage);
    m_cancel.SetTooltip(L"Cancel");
    m_save.SetImage(res::kSaveImage);
    m_save.SetTooltip(L"Save");
    m_ok.SetImage(res::kOkImage);
    m_ok.SetTooltip(L"OK");
    SetWindowText(kProductCaption);
    // Returning TRUE lets the framework give focus to the first control.
    return TRUE;
}

BOOL RawSettingDlg::PreTranslateMessage(MSG* message)
{
    if (message->message == WM_KEYDOWN && (message->wParam == VK_RETURN || message->wParam == VK_ESCAPE))
        return TRUE;
    return CDialog::PreTranslateMessage(message);
}

int RawSettingDlg::report(LPCWSTR text) { return MessageBox(text, kProductCaption, MB_ICONINFORMATION); }

CString RawSettingDlg::fieldText(CEdit& edit) const
{
    CString text;
    edit.GetWindowText(text);
    return text;
}

void RawSettingDlg::OnFieldHelp(UINT id)
{
    // A click sets the button's tooltip to its own text again; an id not found in the table
    // changes nothing.
    for (std::size_t i = 0; i < std::size(kFieldHelp); ++i)
        if (kFieldHelp[i].id == static_cast<int>(id))
            m_help[i].SetTooltip(kFieldHelp[i].text);
}

void RawSettingDlg::OnChooseFile()
{
    // FALSE makes this a save dialog, and its flags ask before an existing file is picked, because
    // the Open below empties that file.
    CFileDialog dialog(FALSE, nullptr, nullptr, kSettingsFileDialogFlags, kSettingsFileFilter, this);
    if (dialog.DoModal() != IDOK) {
        // The file chosen before stays open.
        report(L"File can not be created");
        return;
    }
    settingsPath = dialog.GetPathName();
    // Closing first releases the file chosen earlier before the new one is opened through the same
    // object.
    if (settingsFile.IsOpen())
        settingsFile.Close();
    // An existing file is emptied: the dialog asked before overwriting it.
    if (settingsFile.Open(settingsPath.GetString(), CFile::modeCreate | CFile::modeReadWrite))
        m_filePath.SetWindowText(settingsPath.GetString());
}

void RawSettingDlg::AppendSignatureRecord()
{
    if (!settingsFile.IsOpen()) {
        report(L"Select valid file to save the entries.");
        return;
    }
    // Whole records only: a 350-byte file gives 2, so the new record gets index 2 and is written
    // at offset 346, over the 4 stray bytes.
    const ULONGLONG records = settingsFile.GetLength() / kSettingsRecordSize;
    // The index is one byte: a 257th record would take the first one's.
    if (records >= kMaxSettingsRecords) {
        report(L"The file already holds 256 entries; choose another file..");
        return;
    }
    const CString extension = fieldText(m_extension);
    if (extension.IsEmpty()) {
        report(L"extention length is zero..");
        return;
    }
    SettingsRecord record;
    // extLen takes the text's whole unit count while the field keeps at most kExtensionUnits
    // units, so "jpeg2" stores "jpeg" with extLen 5.
    record.extLen = static_cast<BYTE>(StoreUtf16Field(extension.str(), record.ext.data(), kExtensionUnits));
    // Example: "0x89, 0x50,0x4E" gives 89 50 4E and startLen 3; text with no tokens gives nothing
    // and the record is refused.
    const std::vector<BYTE> start = ParseSignatureText(fieldText(m_startSignature).GetString());
    if (start.empty()) {
        report(L"signature length is zero..");
        return;
    }
    const std::vector<BYTE> end = ParseSignatureText(fieldText(m_endSignature).GetString());
    // A record holds 10 bytes of each signature; more would be cut into a
    // signature nobody typed.
    if (start.size() > kSignatureCapacity || end.size() > kSignatureCapacity) {
        report(L"signature length is more than 10..");
        return;
    }
    std::copy(start.begin(), start.end(), record.startSig.begin());
    record.startLen = static_cast<BYTE>(start.size());
    // The index is the record's position in the file, so the last record's index plus one is the
    // count DecodeSettingsFile reads.
    record.index = static_cast<BYTE>(records);
    std::copy(end.begin(), end.end(), record.endSig.begin());
    record.endLen = static_cast<BYTE>(end.size());

    // _wtoi gives 0 for empty or non-numeric text, so such a field, like a typed 0, leaves the
    // record's default of -1.
    const int sizeFieldOffset = _wtoi(fieldText(m_sizeFieldOffset).GetString());
    if (sizeFieldOffset != 0)
        record.sizeFieldOffset = sizeFieldOffset;
    // Only the low 16 bits are kept: 70000 becomes 4464.
    record.startSigOffset = static_cast<std::uint16_t>(_wtoi(fieldText(m_startSignatureOffset).GetString()));
    // These fields take 0 when left empty, the value a default record already has.
    record.skipSize = _wtoi(fieldText(m_skipSize).GetString());
    record.sizeFieldBytes = _wtoi(fieldText(m_sizeFieldBytes).GetString());
    record.sizeIncludesHeader = m_sizeIncludesHeader.GetCheck() == BST_CHECKED ? 1 : 0;
    record.headerSize = _wtoi(fieldText(m_headerSize).GetString());
    record.approxSize = _wtoi(fieldText(m_approxSize).GetString());
    const CString category = fieldText(m_category);
    // An empty category leaves the field all zeros, as in a default record.
    if (!category.IsEmpty())
        StoreUtf16Field(category.str(), record.category.data(), kCategoryUnits);

    const SettingsRecordBytes bytes = EncodeSettingsRecord(record);
    // The write goes to the last whole-record boundary rather than the file's end, so bytes past
    // the last whole record are overwritten.
    const ULONGLONG length = records * kSettingsRecordSize;
    try {
        settingsFile.Seek(static_cast<LONGLONG>(length), CFile::begin);
        settingsFile.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    } catch (CFileException* error) {
        error->Delete();
        // No part of a record is left behind: the records after it would
        // be read from the wrong offsets.
        try {
            // Cuts the file back to the records it held before this Save.
            settingsFile.SetLength(length);
        } catch (CFileException* again) {
            again->Delete();
        }
        report(L"The entry could not be written to the file..");
        return;
    }
    report(L"everything initialized well.....");
}
