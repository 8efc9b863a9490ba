#include "launcher/win32/win32_launcher_window.h"

#include <commctrl.h>
#include <imm.h>

#include <algorithm>
#include <climits>
#include <system_error>
#include <utility>

#include "common/window_placement.h"
#include "gui/win32/accessibility_win32.h"
#include "gui/win32/screens_win32.h"
#include "gui/win32/text_edge_win32.h"
#include "gui/win32/window_win32.h"
#include "launcher/caption.h"
#include "launcher/completion.h"
#include "launcher/messages.h"

namespace dartlaunch {
namespace {

// The frame: a title with the close box, neither resizable nor minimisable.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = 0;
// The dropped-down list: a bordered popup above other windows that never
// becomes the active window, and has no button in the task bar.
constexpr DWORD kListStyle = WS_POPUP | WS_BORDER | WS_CLIPCHILDREN;
constexpr DWORD kListExStyle = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TOPMOST;
// Posted after the first painting: PrepareForTyping.
constexpr UINT kPrepareMessage = WM_APP + 1;
constexpr UINT_PTR kSubclassId = 1;

bool KeyHeld(int virtualKey) { return GetKeyState(virtualKey) < 0; }

int RowCount(const EntryList* entries) {
  if (entries == nullptr) return 0;
  return static_cast<int>(std::min<std::size_t>(entries->Count(), INT_MAX));
}

}  // namespace

Win32LauncherWindow::Win32LauncherWindow(const LauncherServices& services, ProgramFiles files,
                                         std::vector<std::string> arguments) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  win32::RegisterWindowClass(kWindowClass, &Win32LauncherWindow::WindowProcedure, COLOR_BTNFACE);
  win32::RegisterWindowClass(kListWindowClass, &Win32LauncherWindow::ListWindowProcedure, COLOR_WINDOW);
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const std::wstring title = win32::WideFromUtf8(kLauncherCaption);
  if (!CreateWindowExW(kWindowExStyle, kWindowClass, title.c_str(), kWindowStyle, CW_USEDEFAULT,
                       CW_USEDEFAULT, 200, 47, nullptr, nullptr, instance, this)) {
    win32::ThrowLastError("CreateWindowExW");
  }
  try {
    field_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, 0, 0, 0,
                             0, window_, nullptr, instance, nullptr);
    if (!field_) win32::ThrowLastError("CreateWindowExW");
    // No limit below the system's on what may be typed or pasted.
    SendMessageW(field_, EM_SETLIMITTEXT, 0, 0);
    SetWindowSubclass(field_, &Win32LauncherWindow::FieldProcedure, kSubclassId,
                      reinterpret_cast<DWORD_PTR>(this));

    button_ = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 0, 0,
                              window_, nullptr, instance, nullptr);
    if (!button_) win32::ThrowLastError("CreateWindowExW");
    SetWindowSubclass(button_, &Win32LauncherWindow::ButtonProcedure, kSubclassId,
                      reinterpret_cast<DWORD_PTR>(this));

    if (!CreateWindowExW(kListExStyle, kListWindowClass, L"", kListStyle, 0, 0, 0, 0, window_,
                         nullptr, instance, this)) {
      win32::ThrowLastError("CreateWindowExW");
    }
    list_ = CreateWindowExW(0, WC_LISTVIEWW, L"",
                            WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_NOCOLUMNHEADER |
                                LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                            0, 0, 0, 0, listWindow_, nullptr, instance, nullptr);
    if (!list_) win32::ThrowLastError("CreateWindowExW");
    ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    column.cx = 100;
    ListView_InsertColumn(list_, 0, &column);
    SetWindowSubclass(list_, &Win32LauncherWindow::ListProcedure, kSubclassId,
                      reinterpret_cast<DWORD_PTR>(this));

    // What a screen reader calls the field, the button and the list; no
    // label stands before the field to name it. (The list's description,
    // how many names it holds, follows ShowEntries.)
    win32::SetAccessibleName(field_, win32::WideFromActive(EntryFieldAccessibleName()));
    win32::SetAccessibleName(button_, win32::WideFromActive(DropDownButtonAccessibleName()));
    win32::SetAccessibleName(list_, win32::WideFromActive(EntryListAccessibleName()));

    Arrange(GetDpiForWindow(window_));
    launcher_ = std::make_unique<Launcher>(services, static_cast<LauncherWindow&>(*this),
                                           std::move(files), std::move(arguments));
    launcher_->Start();
  } catch (...) {
    // No window may outlive the object its procedures point to.
    ended_ = nullptr;
    DestroyWindow(window_);
    if (font_) DeleteObject(font_);
    throw;
  }
}

Win32LauncherWindow::~Win32LauncherWindow() {
  if (indexThread_.joinable()) indexThread_.join();
  ended_ = nullptr;
  // The list lets go of the names before the launcher releases them.
  ShowEntries(nullptr);
  if (window_) DestroyWindow(window_);
  if (font_) DeleteObject(font_);
}

void Win32LauncherWindow::Show(int showCommand) {
  ShowWindow(window_, showCommand);
  SetForegroundWindow(window_);
  SetFocus(field_);
}

bool Win32LauncherWindow::ListShown() const {
  return listWindow_ != nullptr && IsWindowVisible(listWindow_);
}

int Win32LauncherWindow::SelectedRow() const {
  if (!list_) return -1;
  return ListView_GetNextItem(list_, -1, LVNI_SELECTED);
}

void Win32LauncherWindow::PrepareForTyping() {
  if (closed_ || preparedForTyping_) return;
  preparedForTyping_ = true;
  // The name index is built on a thread of its own (150-250 ms at a million
  // lines); keys typed meanwhile are completed from the lines themselves.
  if (launcher_->Entries() == nullptr) return;
  try {
    indexThread_ = EntryList::PrepareLookupsOnThread(launcher_->SharedEntries());
  } catch (const std::system_error&) {
    // Without a thread the first lookup builds the index.
  }
}

// --- LauncherWindow ------------------------------------------------------------

void Win32LauncherWindow::ApplyGeometry(const WindowGeometry& geometry) {
  outerWidth_ = geometry.width;
  const int width = std::max(1, outerWidth_);
  const int height = OuterHeight();
  const ScreenPoint place =
      PlaceOnScreens({geometry.left, geometry.top, width, height}, win32::MonitorWorkAreas());
  SetWindowPos(window_, nullptr, place.left, place.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  PlaceChildren();
}

WindowGeometry Win32LauncherWindow::CurrentGeometry() const {
  // The window has a fixed size, so its outer width is the one it was given.
  RECT frame{};
  GetWindowRect(window_, &frame);
  return {outerWidth_, frame.top, frame.left};
}

void Win32LauncherWindow::SetDropDownCount(int lines) { dropDownLines_ = std::max(1, lines); }

void Win32LauncherWindow::SetCaption(const std::string& caption) {
  SetWindowTextW(window_, win32::WideFromActive(caption).c_str());
}

void Win32LauncherWindow::ShowEntries(const EntryList* entries) {
  entries_ = entries;
  if (!list_) return;
  if (entries == nullptr) CloseList();
  // The list view is told how many rows there are, never the rows themselves.
  ListView_SetItemCountEx(list_, RowCount(entries), 0);
  win32::SetAccessibleDescription(
      list_, win32::WideFromActive(EntryCountDescription(static_cast<std::size_t>(RowCount(entries)))));
}

void Win32LauncherWindow::HookDeactivation() { deactivationHooked_ = true; }

void Win32LauncherWindow::SetAutoDropDown(bool on) { autoDropDown_ = on; }

std::string Win32LauncherWindow::FieldText() const { return win32::ActiveFromWide(win32::WindowText(field_)); }

void Win32LauncherWindow::RequestClose() {
  if (closed_ || !window_) {
    // A closed window does not close again; the close handling still runs
    // once per request (it releases nothing twice).
    launcher_->OnClose();
    return;
  }
  SendMessageW(window_, WM_CLOSE, 0, 0);
}

// --- the top-level window ----------------------------------------------------------

LRESULT CALLBACK Win32LauncherWindow::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                                      LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<Win32LauncherWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32LauncherWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->window_ = self->field_ = self->button_ = nullptr;
    if (self->ended_) self->ended_();
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return self->Handle(message, wParam, lParam);
}

LRESULT Win32LauncherWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (reinterpret_cast<HWND>(lParam) == field_ && HIWORD(wParam) == EN_CHANGE) OnFieldChanged();
      return 0;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item->hwndItem != button_) break;
      RECT bounds = item->rcItem;
      UINT state = DFCS_SCROLLCOMBOBOX;
      if (ListShown()) state |= DFCS_PUSHED;
      DrawFrameControl(item->hDC, &bounds, DFC_SCROLL, state);
      return TRUE;
    }
    case WM_SETFOCUS:
      SetFocus(field_);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        CloseList();
      } else if (field_) {
        SetFocus(field_);
        return 0;
      }
      break;
    case WM_ACTIVATEAPP:
      if (wParam) break;
      // Another program became active. The launcher's own list and message
      // boxes belong to this program and bring no WM_ACTIVATEAPP.
      CloseList();
      if (deactivationHooked_ && !closed_ && IsWindowVisible(window_)) launcher_->OnDeactivated();
      return 0;
    case WM_MOVE:
      CloseList();
      break;
    case WM_DPICHANGED: {
      // Moved onto a screen of another DPI: the system's place, our size.
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      CloseList();
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      Arrange(LOWORD(wParam));
      return 0;
    }
    case WM_PAINT: {
      const LRESULT result = DefWindowProcW(window_, message, wParam, lParam);
      // The name index of a long list takes a noticeable moment: build it
      // once the window is on screen, before the user has typed, rather than
      // delaying the window or the first keystroke.
      if (!preparationPosted_) {
        preparationPosted_ = true;
        PostMessageW(window_, kPrepareMessage, 0, 0);
      }
      return result;
    }
    case kPrepareMessage:
      PrepareForTyping();
      return 0;
    case WM_CLOSE:
      if (!closed_) {
        closed_ = true;
        CloseList();
        launcher_->OnClose();
        DestroyWindow(window_);
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

void Win32LauncherWindow::Arrange(UINT dpi) {
  dpi_ = dpi;
  HFONT font = win32::CreateMessageFont(dpi);
  HFONT shown = font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  SendMessageW(field_, WM_SETFONT, reinterpret_cast<WPARAM>(shown), TRUE);
  SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(shown), TRUE);
  if (font_) DeleteObject(font_);
  font_ = font;

  // The field is as tall as a drop-down list of this font: the text's
  // height, the edges and a little room.
  HDC context = GetDC(field_);
  HGDIOBJ previous = SelectObject(context, shown);
  TEXTMETRICW text{};
  GetTextMetricsW(context, &text);
  SelectObject(context, previous);
  ReleaseDC(field_, context);
  fieldHeight_ = std::max(static_cast<int>(text.tmHeight) + win32::ScaleForDpi(8, dpi), win32::ScaleForDpi(21, dpi));

  SetWindowPos(window_, nullptr, 0, 0, std::max(1, outerWidth_), OuterHeight(),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  PlaceChildren();
}

int Win32LauncherWindow::OuterHeight() const {
  RECT frame{0, 0, 100, fieldHeight_};
  AdjustWindowRectExForDpi(&frame, kWindowStyle, FALSE, kWindowExStyle, dpi_);
  return frame.bottom - frame.top;
}

void Win32LauncherWindow::PlaceChildren() {
  RECT client{};
  GetClientRect(window_, &client);
  const int buttonWidth = GetSystemMetricsForDpi(SM_CXVSCROLL, dpi_);
  const int fieldWidth = std::max(0, static_cast<int>(client.right) - buttonWidth);
  MoveWindow(field_, 0, 0, fieldWidth, client.bottom, TRUE);
  MoveWindow(button_, fieldWidth, 0, client.right - fieldWidth, client.bottom, TRUE);
}

// --- the field -------------------------------------------------------------------

LRESULT CALLBACK Win32LauncherWindow::FieldProcedure(HWND window, UINT message, WPARAM wParam,
                                                     LPARAM lParam, UINT_PTR, DWORD_PTR self) {
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(window, &Win32LauncherWindow::FieldProcedure, kSubclassId);
    return DefSubclassProc(window, message, wParam, lParam);
  }
  return reinterpret_cast<Win32LauncherWindow*>(self)->HandleField(message, wParam, lParam);
}

LRESULT Win32LauncherWindow::HandleField(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      return OnFieldKeyDown(message, wParam, lParam);
    case WM_CHAR:
      return OnFieldCharacter(wParam, lParam);
    case WM_IME_STARTCOMPOSITION:
      composing_ = true;
      break;
    case WM_IME_ENDCOMPOSITION:
      composing_ = false;
      break;
    case WM_IME_COMPOSITION:
      if (closed_) return 0;
      if ((lParam & GCS_RESULTSTR) == 0) {
        // While the input method composes, the field shows the composition
        // and nothing is searched. An update after the composition ended
        // (Wine sends an empty one after the committed characters at times)
        // would replace the completed part, which is selected, with nothing.
        if (!composing_) return 0;
        break;
      }
      // The result string is typed text.
      if (autoDropDown_ && !ListShown()) DropDown();
      return EditField(message, wParam, lParam, true);
    case WM_MOUSEWHEEL:
      if (ListShown()) return SendMessageW(list_, message, wParam, lParam);
      break;
    case WM_KILLFOCUS:
      CloseList();
      break;
    default:
      break;
  }
  return DefSubclassProc(field_, message, wParam, lParam);
}

LRESULT Win32LauncherWindow::OnFieldKeyDown(UINT message, WPARAM wParam, LPARAM lParam) {
  if (closed_) return 0;
  dropNextCharacter_ = false;
  const Modifiers modifiers{KeyHeld(VK_SHIFT), KeyHeld(VK_CONTROL), KeyHeld(VK_MENU)};
  int key = static_cast<int>(wParam);
  launcher_->OnKeyDown(key, modifiers);
  if (closed_) return 0;
  if (key == 0) {
    // The key ran a command: the character it types (Enter's carriage
    // return, Ctrl+D's control code) goes nowhere.
    dropNextCharacter_ = true;
    return 0;
  }
  // As in every drop-down list: F4, Alt+Down and Alt+Up open or close it.
  if (wParam == VK_F4 || (modifiers.alt && (wParam == VK_DOWN || wParam == VK_UP))) {
    if (ListShown()) {
      CloseList();
    } else {
      DropDown();
    }
    return 0;
  }
  const int page = std::max(1, dropDownLines_ - 1);
  switch (wParam) {
    case VK_DOWN: WalkList(1); return 0;
    case VK_UP: WalkList(-1); return 0;
    case VK_NEXT: WalkList(page); return 0;
    case VK_PRIOR: WalkList(-page); return 0;
    case VK_DELETE: return EditField(message, wParam, lParam, false);
    default: break;
  }
  return DefSubclassProc(field_, message, wParam, lParam);
}

LRESULT Win32LauncherWindow::OnFieldCharacter(WPARAM wParam, LPARAM lParam) {
  if (dropNextCharacter_) {
    dropNextCharacter_ = false;
    return 0;
  }
  if (closed_) return 0;
  // AltGr reports Ctrl and Alt together: a character typed with it is text.
  const bool ctrlDown = KeyHeld(VK_CONTROL) && !KeyHeld(VK_MENU);
  char32_t character = static_cast<char32_t>(wParam);
  launcher_->OnCharacter(character, ctrlDown);
  if (character == 0 || closed_) return 0;
  if (character == VK_BACK) return EditField(WM_CHAR, wParam, lParam, false);
  if (character >= 0x20 && character != 0x7F) {
    if (autoDropDown_ && !ListShown()) DropDown();
    // The first half of a surrogate pair is no character yet.
    const bool complete = !IS_HIGH_SURROGATE(static_cast<wchar_t>(character));
    return EditField(WM_CHAR, wParam, lParam, complete);
  }
  return DefSubclassProc(field_, WM_CHAR, wParam, lParam);
}

LRESULT Win32LauncherWindow::EditField(UINT message, WPARAM wParam, LPARAM lParam, bool complete) {
  ++editDepth_;
  const LRESULT result = DefSubclassProc(field_, message, wParam, lParam);
  if (complete && !closed_) CompleteField();
  --editDepth_;
  if (editDepth_ == 0 && changedInEdit_) {
    changedInEdit_ = false;
    if (!closed_) launcher_->OnTextChanged();
  }
  return result;
}

void Win32LauncherWindow::CompleteField() {
  if (entries_ == nullptr) return;
  const std::wstring typed = win32::WindowText(field_);
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(field_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  if (typed.empty() || start != end || end != typed.size()) return;
  const auto completion = CompleteName(*entries_, win32::ActiveFromWide(typed));
  if (!completion) {
    SelectRow(-1, false);
    return;
  }
  const std::wstring rest = win32::WideFromActive(completion->rest);
  if (!rest.empty()) {
    SetWindowTextW(field_, (typed + rest).c_str());
    SendMessageW(field_, EM_SETSEL, typed.size(), typed.size() + rest.size());
  }
  SelectRow(static_cast<int>(std::min<std::size_t>(completion->index, INT_MAX)), true);
}

void Win32LauncherWindow::OnFieldChanged() {
  if (editDepth_ > 0) {
    changedInEdit_ = true;
    return;
  }
  if (!closed_) launcher_->OnTextChanged();
}

// --- the drop-down button ------------------------------------------------------------

LRESULT CALLBACK Win32LauncherWindow::ButtonProcedure(HWND window, UINT message, WPARAM wParam,
                                                      LPARAM lParam, UINT_PTR, DWORD_PTR self) {
  auto* launcherWindow = reinterpret_cast<Win32LauncherWindow*>(self);
  switch (message) {
    case WM_NCDESTROY:
      RemoveWindowSubclass(window, &Win32LauncherWindow::ButtonProcedure, kSubclassId);
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Opens or closes the list; the focus stays in the field.
      if (launcherWindow->ListShown()) {
        launcherWindow->CloseList();
      } else {
        launcherWindow->DropDown();
      }
      SetFocus(launcherWindow->field_);
      return 0;
    default:
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

// --- the list --------------------------------------------------------------------

LRESULT CALLBACK Win32LauncherWindow::ListWindowProcedure(HWND window, UINT message, WPARAM wParam,
                                                          LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<Win32LauncherWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->listWindow_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32LauncherWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_NCDESTROY:
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      self->listWindow_ = self->list_ = nullptr;
      break;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_SIZE:
      if (self->list_) {
        MoveWindow(self->list_, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        RECT inside{};
        GetClientRect(self->list_, &inside);
        ListView_SetColumnWidth(self->list_, 0, inside.right);
      }
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->hwndFrom == self->list_) return self->HandleListNotification(*header);
      break;
    }
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT Win32LauncherWindow::HandleListNotification(const NMHDR& header) {
  switch (header.code) {
    case LVN_GETDISPINFOW: {
      // The list view asks for the names of the rows it draws, and only those.
      auto& item = reinterpret_cast<NMLVDISPINFOW&>(const_cast<NMHDR&>(header)).item;
      if ((item.mask & LVIF_TEXT) == 0 || item.pszText == nullptr || item.cchTextMax <= 0) return 0;
      item.pszText[0] = L'\0';
      if (item.iItem < 0 || item.iItem >= RowCount(entries_)) return 0;
      const std::wstring name = win32::WideFromActive(entries_->Name(static_cast<std::size_t>(item.iItem)));
      lstrcpynW(item.pszText, name.c_str(), item.cchTextMax);
      return 0;
    }
    case NM_CUSTOMDRAW: {
      // The selected row in the colours of a selection with the focus: the
      // focus stays in the field, and the list would otherwise draw it grey.
      auto& draw = reinterpret_cast<NMLVCUSTOMDRAW&>(const_cast<NMHDR&>(header));
      if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
      if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT &&
          ListView_GetItemState(list_, static_cast<int>(draw.nmcd.dwItemSpec), LVIS_SELECTED) != 0) {
        draw.nmcd.uItemState &= ~static_cast<UINT>(CDIS_SELECTED | CDIS_FOCUS);
        draw.clrText = GetSysColor(COLOR_HIGHLIGHTTEXT);
        draw.clrTextBk = GetSysColor(COLOR_HIGHLIGHT);
      }
      return CDRF_DODEFAULT;
    }
    case LVN_ODFINDITEMW:
      // Finding by typing is the field's work.
      return -1;
    default:
      return 0;
  }
}

LRESULT CALLBACK Win32LauncherWindow::ListProcedure(HWND window, UINT message, WPARAM wParam,
                                                    LPARAM lParam, UINT_PTR, DWORD_PTR self) {
  auto* launcherWindow = reinterpret_cast<Win32LauncherWindow*>(self);
  switch (message) {
    case WM_NCDESTROY:
      RemoveWindowSubclass(window, &Win32LauncherWindow::ListProcedure, kSubclassId);
      break;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // A click chooses the row without taking the focus from the field.
      LVHITTESTINFO hit{};
      hit.pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      const int row = ListView_HitTest(window, &hit);
      if (row >= 0) launcherWindow->ChooseRow(row);
      return 0;
    }
    default:
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

void Win32LauncherWindow::SelectRow(int row, bool atTop) {
  if (!list_) return;
  if (row < 0) {
    ListView_SetItemState(list_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    return;
  }
  ListView_SetItemState(list_, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  if (!atTop) {
    ListView_EnsureVisible(list_, row, FALSE);
    return;
  }
  // The completed name at the top, with the names that follow it below.
  const int top = ListView_GetTopIndex(list_);
  RECT bounds{};
  if (ListView_GetItemRect(list_, top, &bounds, LVIR_BOUNDS)) {
    ListView_Scroll(list_, 0, (row - top) * (bounds.bottom - bounds.top));
  }
}

void Win32LauncherWindow::PutRowIntoField(int row) {
  SelectRow(row, false);
  SetWindowTextW(field_, win32::WideFromActive(entries_->Name(static_cast<std::size_t>(row))).c_str());
  SendMessageW(field_, EM_SETSEL, 0, -1);
}

void Win32LauncherWindow::WalkList(int step) {
  const int count = RowCount(entries_);
  if (count == 0) return;
  const int current = SelectedRow();
  const int row = current < 0 ? 0 : std::clamp(current + step, 0, count - 1);
  PutRowIntoField(row);
}

void Win32LauncherWindow::ChooseRow(int row) {
  if (row >= RowCount(entries_)) return;
  PutRowIntoField(row);
  CloseList();
  SetFocus(field_);
}

void Win32LauncherWindow::DropDown() {
  const int count = RowCount(entries_);
  if (!listWindow_ || count == 0 || closed_) return;
  // Under the field, as wide as field and button; above it when the work
  // area has no room below.
  RECT client{};
  GetClientRect(window_, &client);
  MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&client), 2);
  RECT row{};
  ListView_GetItemRect(list_, 0, &row, LVIR_BOUNDS);
  const int rowHeight = std::max(1, static_cast<int>(row.bottom - row.top));
  const int border = GetSystemMetricsForDpi(SM_CYBORDER, dpi_);
  const int height = std::min(dropDownLines_, count) * rowHeight + 2 * border;
  const int width = client.right - client.left;
  int top = client.bottom;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor) &&
      top + height > monitor.rcWork.bottom && client.top - height >= monitor.rcWork.top) {
    top = client.top - height;
  }
  SetWindowPos(listWindow_, HWND_TOPMOST, client.left, top, width, height,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  const int selected = SelectedRow();
  if (selected >= 0) ListView_EnsureVisible(list_, selected, FALSE);
  InvalidateRect(button_, nullptr, FALSE);
}

void Win32LauncherWindow::CloseList() {
  if (!ListShown()) return;
  ShowWindow(listWindow_, SW_HIDE);
  if (button_) InvalidateRect(button_, nullptr, FALSE);
}

}  // namespace dartlaunch
