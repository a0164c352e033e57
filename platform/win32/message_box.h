// Message boxes. The window layer routes them to its backend; until a
// handler is installed every box is recorded and answered with its
// default button, so code without a window system (tools, engine tests)
// can still be checked for what it would have shown.
#pragma once

#include "win_types.h"

#include <functional>
#include <string>
#include <vector>

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFBUTTON2 = 0x100;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

struct MessageBoxRequest {
    HWND owner = nullptr;
    std::wstring text;
    std::wstring caption;
    UINT type = MB_OK;
};

using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// The framework's default box: the application's name as caption.
int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);

// Installs the handler that shows boxes; returns the previous one. An empty
// handler restores recording.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The application's name (the framework takes the program file's name).
void SetApplicationName(const std::wstring& name);
std::wstring ApplicationName();

// Boxes seen while no handler was installed, oldest first.
std::vector<MessageBoxRequest> RecordedMessageBoxes();
void ClearRecordedMessageBoxes();

// The button a box answers with when nobody is there to press one.
int DefaultMessageBoxAnswer(UINT type);
