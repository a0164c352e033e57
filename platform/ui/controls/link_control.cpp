// "LinkButton": an image button that opens its address (prefix and URL,
// e.g. "mailto:" and a mail address) when pressed, then tells its parent.
#include "control_support.h"

#include "platform/ui/shell_api.h"

namespace ui::detail {
namespace {

// Keeps the scheme prefix and the address apart; the opened or reported address is prefix + url.
// Derived from ImageButtonState, so image, tooltip and check state come with it.
struct LinkState : ImageButtonState {
    std::wstring url;
    std::wstring prefix;

    void OnClicked(HWND /*link*/) override
    {
        // With no url nothing opens, even when a prefix is set, so a lone prefix is never passed
        // to OpenAddress.
        if (!url.empty())
            OpenAddress(prefix + url);
    }
};

} // namespace

LRESULT LinkProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Read for every message but used only by the two setters, which take a null pointer as an
    // empty text.
    const auto* text = reinterpret_cast<LPCWSTR>(lParam);
    switch (message) {
    case WM_NCCREATE:
        // LinkState must exist before ImageButtonProc sees WM_NCCREATE, because EnsureState there
        // leaves an existing state in place.
        EnsureState<LinkState>(window);
        return ImageButtonProc(window, message, wParam, lParam);
    case LKM_SETURL:
        StateOf<LinkState>(window)->url = text == nullptr ? L"" : text;
        NotifyChanged(window, WindowChange::Content);
        return 0;
    case LKM_SETURLPREFIX:
        StateOf<LinkState>(window)->prefix = text == nullptr ? L"" : text;
        NotifyChanged(window, WindowChange::Content);
        return 0;
    // With lParam 0 the answer is the address length in characters, without a terminator.
    // Otherwise CopyText fills the buffer at lParam, whose size in characters is wParam.
    case LKM_GETADDRESS: {
        auto* state = StateOf<LinkState>(window);
        // An empty url yields an empty address whatever the prefix, matching OnClicked.
        const std::wstring address = state->url.empty() ? std::wstring() : state->prefix + state->url;
        if (lParam == 0)
            return static_cast<LRESULT>(address.size());
        return CopyText(address, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam));
    }
    default:
        // Clicks, painting data and everything else are handled as for an image button, which
        // calls OnClicked.
        return ImageButtonProc(window, message, wParam, lParam);
    }
}

} // namespace ui::detail
