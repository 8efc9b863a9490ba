#include "settings_editor/win32/win32_settings_dialog.h"

#include <oleacc.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "common/window_placement.h"
#include "gui/win32/accessibility_win32.h"
#include "gui/win32/screens_win32.h"
#include "gui/win32/text_edge_win32.h"
#include "gui/win32/window_win32.h"

namespace dartlaunch {
namespace {

constexpr wchar_t kWindowClass[] = L"DartLaunchOptSettingsDialog";
constexpr wchar_t kProgramName[] = L"dartlaunchopt";
// The frame: a title with the close box, neither resizable nor minimisable.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

struct ControlClass {
  const wchar_t* name;
  DWORD style;
  DWORD exStyle;
};

ControlClass ClassOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::Label: return {L"STATIC", SS_LEFT | SS_NOPREFIX, 0};
    case ControlKind::Edit: return {L"EDIT", ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case ControlKind::Button: return {L"BUTTON", BS_PUSHBUTTON, 0};
    case ControlKind::CheckBox: return {L"BUTTON", BS_AUTOCHECKBOX, 0};
  }
  return {L"STATIC", 0, 0};
}

struct CaptionSize {
  int width = 0;
  int height = 0;
};

// The room a caption needs at 96 dpi, in `font` at `dpi`.
CaptionSize CaptionSizeOf(HWND control, HFONT font, ControlKind kind, UINT dpi) {
  const std::wstring text = win32::WindowText(control);
  HDC context = GetDC(control);
  HGDIOBJ previous = SelectObject(context, font);
  RECT bounds{0, 0, 0, 0};
  DrawTextW(context, text.c_str(), static_cast<int>(text.size()), &bounds,
            DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(context, previous);
  ReleaseDC(control, context);
  int width = bounds.right - bounds.left;
  if (kind == ControlKind::CheckBox) {
    // The box itself and the gap between it and the text.
    width += GetSystemMetricsForDpi(SM_CXMENUCHECK, dpi) + win32::ScaleForDpi(6, dpi);
  }
  // Back to design pixels, rounding up so that the text is never cut.
  const auto unscale = [dpi](int pixels) {
    return (pixels * 96 + static_cast<int>(dpi) - 1) / static_cast<int>(dpi);
  };
  return {unscale(width), unscale(bounds.bottom - bounds.top)};
}

// The description for the message box about to come up on this thread.
thread_local const std::wstring* pendingDescription = nullptr;

// Gives the message box its accessible description as it is activated.
LRESULT CALLBACK DescribeMessageBox(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && pendingDescription) {
    win32::SetAccessibleDescription(reinterpret_cast<HWND>(wParam), *pendingDescription);
    pendingDescription = nullptr;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A warning box with an OK button over `owner`; `description`, when not
// empty, is read by a screen reader after the box's text.
void ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& description) {
  HHOOK hook = nullptr;
  if (!description.empty()) {
    pendingDescription = &description;
    hook = SetWindowsHookExW(WH_CBT, DescribeMessageBox, nullptr, GetCurrentThreadId());
  }
  MessageBoxW(owner, text.c_str(), kProgramName, MB_OK | MB_ICONWARNING);
  if (hook) UnhookWindowsHookEx(hook);
  pendingDescription = nullptr;
}

}  // namespace

Win32SettingsDialog::Win32SettingsDialog(SettingsStore& store, FileDialogRunner& dialogs,
                                         const ProgramFiles& files,
                                         const std::vector<std::string>& arguments,
                                         ErrorBox errorBox)
    : errorBox_(std::move(errorBox)), editor_(*this, store, dialogs) {
  colours_.fill(FieldColour::Window);
  win32::RegisterWindowClass(kWindowClass, &Win32SettingsDialog::WindowProcedure, COLOR_BTNFACE);
  silverBrush_ = CreateSolidBrush(Silver());
  const std::wstring title = win32::WideFromUtf8(kDialogTitle);
  if (!CreateWindowExW(kWindowExStyle, kWindowClass, title.c_str(), kWindowStyle, CW_USEDEFAULT,
                       CW_USEDEFAULT, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), this)) {
    win32::ThrowLastError("CreateWindowExW");
  }
  try {
    CreateControls();
    // Initial states: all boxes unchecked, so the display name box and field
    // and the line count's label are disabled, both their fields silver.
    ApplyRule(DialogControl::ShowSettingsInTitleBox);
    ApplyRule(DialogControl::ShowDisplayNameBox);
    ApplyRule(DialogControl::DropDownListBox);
    editor_.Start(files, arguments);
  } catch (...) {
    // No window may outlive the object its procedure points to.
    DestroyWindow(window_);
    DeleteObject(silverBrush_);
    if (font_) DeleteObject(font_);
    throw;
  }
}

Win32SettingsDialog::~Win32SettingsDialog() {
  ended_ = nullptr;
  if (window_) DestroyWindow(window_);
  if (font_) DeleteObject(font_);
  if (silverBrush_) DeleteObject(silverBrush_);
}

void Win32SettingsDialog::CreateControls() {
  for (std::size_t i = 0; i < kDialogLayout.size(); ++i) {
    const ControlLayout& layout = kDialogLayout[i];
    const ControlClass kind = ClassOf(layout.kind);
    DWORD style = WS_CHILD | WS_VISIBLE | kind.style;
    if (layout.tabIndex >= 0) style |= WS_TABSTOP;
    const std::wstring caption = win32::WideFromUtf8(layout.caption);
    controls_[i] = CreateWindowExW(
        kind.exStyle, kind.name, caption.c_str(), style, layout.left, layout.top, layout.width,
        layout.height, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(layout.control))),
        GetModuleHandleW(nullptr), nullptr);
    if (!controls_[i]) win32::ThrowLastError("CreateWindowExW");
  }
  SendMessageW(Control(DialogControl::SettingsNameEdit), EM_SETREADONLY, TRUE, 0);
  displayNameLabel_ = CreateWindowExW(
      0, L"STATIC", win32::WideFromUtf8(AccessibleNameOf(DialogControl::DisplayNameEdit)).c_str(),
      WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, window_, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!displayNameLabel_) win32::ThrowLastError("CreateWindowExW");

  // Tab moves through the controls in their stacking order: put the ones that
  // take the focus on top, in the order of their tab positions, each field
  // right after its label, which Tab passes over and which names the field
  // for assistive technology (the display name field after its hidden one;
  // without it the field would take the name of a label further back).
  std::vector<DialogControl> tabOrder(kDialogLayout.size(), DialogControl::OkButton);
  std::vector<bool> tabbed(kDialogLayout.size(), false);
  for (const ControlLayout& layout : kDialogLayout) {
    if (layout.tabIndex < 0) continue;
    tabOrder[static_cast<std::size_t>(layout.tabIndex)] = layout.control;
    tabbed[static_cast<std::size_t>(layout.tabIndex)] = true;
  }
  // The controls that take the focus, in Tab order, for giving it back.
  tabOrder_.clear();
  for (std::size_t position = 0; position < tabOrder.size(); ++position) {
    if (tabbed[position]) tabOrder_.push_back(Control(tabOrder[position]));
  }
  HWND after = HWND_TOP;
  const auto stack = [&after](HWND control) {
    SetWindowPos(control, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = control;
  };
  for (std::size_t position = 0; position < tabOrder.size(); ++position) {
    if (!tabbed[position]) continue;
    if (const std::optional<DialogControl> label = LabelOf(tabOrder[position])) stack(Control(*label));
    if (tabOrder[position] == DialogControl::DisplayNameEdit) stack(displayNameLabel_);
    stack(Control(tabOrder[position]));
  }
  DescribeForAccessibility();
  Arrange(GetDpiForWindow(window_));
}

void Win32SettingsDialog::DescribeForAccessibility() {
  win32::SetAccessibleRole(window_, ROLE_SYSTEM_DIALOG);
  // Fields are named by the label before them; the rest by their caption,
  // unless that says nothing of what they are for (the "..." buttons).
  for (const ControlLayout& layout : kDialogLayout) {
    if (layout.kind == ControlKind::Label || layout.kind == ControlKind::Edit) continue;
    const char* name = AccessibleNameOf(layout.control);
    if (std::string_view(name) != layout.caption) {
      win32::SetAccessibleName(Control(layout.control), win32::WideFromUtf8(name));
    }
  }
}

void Win32SettingsDialog::Arrange(UINT dpi) {
  RECT frame{0, 0, win32::ScaleForDpi(kDialogClientWidth, dpi), win32::ScaleForDpi(kDialogClientHeight, dpi)};
  AdjustWindowRectExForDpi(&frame, kWindowStyle, FALSE, kWindowExStyle, dpi);
  SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The frame drawn may differ from the one computed (its DPI not yet
  // switched): make up the difference so that the client area is exact.
  RECT client{};
  GetClientRect(window_, &client);
  const int missingWidth = win32::ScaleForDpi(kDialogClientWidth, dpi) - client.right;
  const int missingHeight = win32::ScaleForDpi(kDialogClientHeight, dpi) - client.bottom;
  if (missingWidth != 0 || missingHeight != 0) {
    SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left + missingWidth,
                 frame.bottom - frame.top + missingHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  // The message font of the system at this DPI.
  HFONT font = win32::CreateMessageFont(dpi);
  HFONT shown = font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));

  std::array<int, kDialogLayout.size()> captionWidths{};
  std::array<int, kDialogLayout.size()> captionHeights{};
  for (std::size_t i = 0; i < kDialogLayout.size(); ++i) {
    SendMessageW(controls_[i], WM_SETFONT, reinterpret_cast<WPARAM>(shown), FALSE);
    const CaptionSize needed = CaptionSizeOf(controls_[i], shown, kDialogLayout[i].kind, dpi);
    captionWidths[i] = needed.width;
    captionHeights[i] = needed.height;
  }
  if (font_) DeleteObject(font_);
  font_ = font;
  // The designed sizes of captions fit the designed font; with a wider font
  // a caption grows to the right and what it would run into gives way, with
  // a taller one it grows clear of its field (a static control cuts off
  // what does not fit).
  const auto rects = ArrangeControls(captionWidths, captionHeights);
  for (std::size_t i = 0; i < kDialogLayout.size(); ++i) {
    MoveWindow(controls_[i], win32::ScaleForDpi(rects[i].left, dpi), win32::ScaleForDpi(rects[i].top, dpi),
               win32::ScaleForDpi(rects[i].width, dpi), win32::ScaleForDpi(rects[i].height, dpi), TRUE);
  }
}

LRESULT CALLBACK Win32SettingsDialog::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                                      LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* dialog = static_cast<Win32SettingsDialog*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    dialog->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(dialog));
  }
  auto* dialog = reinterpret_cast<Win32SettingsDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!dialog) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    dialog->window_ = nullptr;
    dialog->controls_.fill(nullptr);
    dialog->tabOrder_.clear();
    dialog->lastFocus_ = nullptr;
    dialog->displayNameLabel_ = nullptr;
    if (dialog->ended_) dialog->ended_();
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return dialog->Handle(message, wParam, lParam);
}

LRESULT Win32SettingsDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      if (HBRUSH brush = FieldBrush(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam))) {
        return reinterpret_cast<LRESULT>(brush);
      }
      break;
    case WM_DPICHANGED: {
      // Moved onto a screen of another DPI: the system's place, our size.
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      Arrange(LOWORD(wParam));
      return 0;
    }
    case WM_ACTIVATE:
      // Not handed on: DefWindowProcW would give the focus to the window
      // itself, where no key does anything.
      if (LOWORD(wParam) == WA_INACTIVE) {
        RememberFocus();
      } else if (!HIWORD(wParam)) {
        RestoreFocus();
      }
      return 0;
    case WM_SETFOCUS:
      // The window itself was given the focus (by the system, as the owner
      // of a box that closed): on to its control.
      RestoreFocus();
      return 0;
    case WM_DESTROY:
      // The controls still exist: what was set for them goes with them.
      win32::ClearAccessibleProperties(window_);
      for (HWND control : controls_) win32::ClearAccessibleProperties(control);
      break;
    case WM_CLOSE:
      // The close box ends the program like Cancel: nothing is written.
      editor_.Cancel();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

void Win32SettingsDialog::OnCommand(int id, int code) {
  const int index = id - kFirstControlId;
  if (index < 0 || index >= static_cast<int>(kDialogLayout.size()) || code != BN_CLICKED) return;
  const DialogControl control = kDialogLayout[static_cast<std::size_t>(index)].control;
  switch (control) {
    case DialogControl::BrowseSettingsFileButton: editor_.BrowseForSettingsFile(); break;
    case DialogControl::BrowseEntryListButton: editor_.BrowseForEntryList(); break;
    case DialogControl::BrowseAppButton: editor_.BrowseForApp(); break;
    case DialogControl::BrowseShiftAppButton: editor_.BrowseForShiftApp(); break;
    case DialogControl::BrowseEditorButton: editor_.BrowseForEditor(); break;
    case DialogControl::OkButton: editor_.Save(); break;
    case DialogControl::CancelButton: editor_.Cancel(); break;
    case DialogControl::ShowSettingsInTitleBox:
    case DialogControl::ShowDisplayNameBox:
    case DialogControl::DropDownListBox:
      ApplyRule(control);
      break;
    default: break;
  }
}

namespace {

// Whether `control` can take the focus. Its own style, not IsWindowVisible:
// the dialog may be activated before it counts as visible itself.
bool CanTakeFocus(HWND control) {
  return IsWindow(control) && IsWindowEnabled(control) && (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE);
}

}  // namespace

void Win32SettingsDialog::RememberFocus() {
  HWND focus = GetFocus();
  if (focus && IsChild(window_, focus)) lastFocus_ = focus;
}

void Win32SettingsDialog::RestoreFocus() {
  if (lastFocus_ && CanTakeFocus(lastFocus_)) {
    SetFocus(lastFocus_);
    return;
  }
  HWND first = FirstTabStop();
  if (!first) return;
  // As a dialog starts: a field's text is selected, so typing replaces it.
  if (SendMessageW(first, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(first, EM_SETSEL, 0, -1);
  SetFocus(first);
}

HWND Win32SettingsDialog::FirstTabStop() const {
  for (HWND control : tabOrder_) {
    if (CanTakeFocus(control)) return control;
  }
  return nullptr;
}

void Win32SettingsDialog::ApplyRule(DialogControl box) {
  const bool checked = SendMessageW(Control(box), BM_GETCHECK, 0, 0) == BST_CHECKED;
  const auto setColour = [this](DialogControl field, FieldColour colour) {
    colours_[static_cast<std::size_t>(field)] = colour;
    InvalidateRect(Control(field), nullptr, TRUE);
  };
  switch (box) {
    case DialogControl::ShowSettingsInTitleBox:
      EnableWindow(Control(DialogControl::ShowDisplayNameBox), DisplayNameBoxEnabled(checked));
      break;
    case DialogControl::ShowDisplayNameBox: {
      const DisplayNameFieldState state = DisplayNameFieldFor(checked);
      EnableWindow(Control(DialogControl::DisplayNameEdit), state.enabled);
      setColour(DialogControl::DisplayNameEdit, state.colour);
      break;
    }
    case DialogControl::DropDownListBox: {
      const DropDownLinesState state = DropDownLinesFor(checked);
      EnableWindow(Control(DialogControl::DropDownLinesLabel), state.labelEnabled);
      setColour(DialogControl::DropDownLinesEdit, state.fieldColour);
      break;
    }
    default: break;
  }
}

HBRUSH Win32SettingsDialog::FieldBrush(HWND control, HDC context) {
  for (std::size_t i = 0; i < kDialogLayout.size(); ++i) {
    if (controls_[i] != control) continue;
    if (kDialogLayout[i].kind != ControlKind::Edit || colours_[i] != FieldColour::Silver) return nullptr;
    SetBkColor(context, Silver());
    return silverBrush_;
  }
  return nullptr;
}

std::string Win32SettingsDialog::Text(EditorField field) const {
  return win32::ActiveFromWide(win32::WindowText(Control(ControlOf(field))));
}

void Win32SettingsDialog::SetText(EditorField field, const std::string& text) {
  SetWindowTextW(Control(ControlOf(field)), win32::WideFromActive(text).c_str());
}

bool Win32SettingsDialog::Checked(EditorCheckBox box) const {
  return SendMessageW(Control(ControlOf(box)), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32SettingsDialog::SetChecked(EditorCheckBox box, bool checked) {
  if (Checked(box) == checked) return;
  SendMessageW(Control(ControlOf(box)), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  ApplyRule(ControlOf(box));
}

void Win32SettingsDialog::MoveFrame(int left, int top) {
  RECT frame{};
  GetWindowRect(window_, &frame);
  const ScreenPoint place =
      PlaceOnScreens({left, top, frame.right - frame.left, frame.bottom - frame.top},
                     win32::MonitorWorkAreas());
  SetWindowPos(window_, nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32SettingsDialog::ShowError(const std::string& message, const std::string& description) {
  const std::wstring text = win32::WideFromActive(message);
  const std::wstring described = win32::WideFromActive(description);
  if (errorBox_) {
    errorBox_(window_, text, described);
  } else {
    ShowMessageBox(window_, text, described);
  }
}

void Win32SettingsDialog::EndProgram() {
  if (window_) DestroyWindow(window_);
}

}  // namespace dartlaunch
