/*
 * Runs the layer's own modal dialogs: a template becomes a Form of Items, which RunForm pushes on
 * a stack, shows on the desktop or answers from the script, then tears down. Feed turns each key,
 * text, composition, mouse and wheel event into focus moves, edit changes, list selection or
 * button presses, which reach the dialog procedure as WM_COMMAND notifications through Send;
 * messages posted to the dialog's window are drained after every event. The public calls find a
 * form by handle on the stack and read or change its items directly, sending no notification.
 * After EndDialog marks a form ended, Send delivers nothing but the WM_DESTROY that RunForm sends
 * itself. Edit text is held as Shift JIS bytes, and carets and selections are byte offsets.
 */
#include "platform/dialog_ui.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/dialog_form.h"
#include "platform/dialog_script.h"
#include "platform/dialogs.h"
#include "platform/input.h"
#include "platform/shell.h"
#include "platform/text_codec.h"

namespace plat {
namespace form {
namespace {

// Frame width on each side, in pixels; DialogOuterSize, DialogClientOffset and InCloseBox all
// measure from it.
constexpr int kBorder = 3;
// Height added above the client area only when the form has a title.
constexpr int kTitleHeight = 20;

// Read by Feed on every key event and written by SetDialogKeyHook; null means keys go straight to
// DialogKey.
std::atomic<DialogKeyHook> g_keyHook{nullptr};

bool IsLead(char c) { return IsSjisLeadByte(static_cast<uint8_t>(c)); }

// The start of the character before byte `at`.
size_t PrevChar(const std::string& s, size_t at) {
    // Shift JIS trail bytes can look like lead bytes, so the scan starts at the beginning rather
    // than stepping back. For bytes [a, lead, trail] and at 3, i goes 0, 1, 3 and the result is 1.
    // A lead byte with nothing after it counts as one byte.
    size_t i = 0, last = 0;
    while (i < at && i < s.size()) {
        last = i;
        i += (IsLead(s[i]) && i + 1 < s.size()) ? 2 : 1;
    }
    return last;
}

size_t NextChar(const std::string& s, size_t at) {
    // Past the end stays at the end; a lead byte steps two bytes only if a trail byte follows it.
    if (at >= s.size()) return s.size();
    return std::min(s.size(), at + ((IsLead(s[at]) && at + 1 < s.size()) ? 2 : 1));
}

bool TakesFocus(const Item& item) {
    // Disabled items take neither Tab focus nor mouse hits.
    if (!item.enabled) return false;
    switch (item.def.kind) {
    case ItemKind::Button:
    case ItemKind::DefaultButton:
    case ItemKind::Check:
    case ItemKind::Edit:
    case ItemKind::List: return true;
    case ItemKind::Radio: return true;
    default: return false;
    }
}

bool IsButton(const Item& item) {
    return item.def.kind == ItemKind::Button || item.def.kind == ItemKind::DefaultButton;
}

// The radios of the group that item `index` belongs to: [first, last].
void RadioGroup(const Form& f, int index, int* first, int* last) {
    // Walks back while the current item doesn't start a group and the one before is a radio. With
    // radios at 3 to 5 and groupStart on 4, index 5 gives [4, 5] and index 3 gives [3, 3].
    int a = index;
    while (a > 0 && !f.items[static_cast<size_t>(a)].def.groupStart &&
           f.items[static_cast<size_t>(a - 1)].def.kind == ItemKind::Radio)
        --a;
    int b = index;
    while (b + 1 < static_cast<int>(f.items.size()) && f.items[static_cast<size_t>(b + 1)].def.kind == ItemKind::Radio &&
           !f.items[static_cast<size_t>(b + 1)].def.groupStart)
        ++b;
    *first = a;
    *last = b;
}

void Command(Form& f, const Item& item, int notification) { Send(f, kWmCommand, CommandParam(item.def.id, notification)); }

void SetFocusIndex(Form& f, int index) {
    // The focus is changed before the old edit box gets EN_KILLFOCUS, so the procedure already
    // sees the new focus when it reads it.
    if (index == f.focus) return;
    const int old = f.focus;
    f.focus = index;
    if (old >= 0 && old < static_cast<int>(f.items.size()) && f.items[static_cast<size_t>(old)].def.kind == ItemKind::Edit)
        Command(f, f.items[static_cast<size_t>(old)], kEnKillFocus);
}

// Checks one radio of its group and unchecks the others, then tells the
// procedure, as an automatic radio button does.
void ChooseRadio(Form& f, int index) {
    // Unchecks every other radio of the group, including any the procedure checked with
    // CheckDialogButton.
    int first = 0, last = 0;
    RadioGroup(f, index, &first, &last);
    for (int i = first; i <= last; ++i) f.items[static_cast<size_t>(i)].checked = i == index ? 1 : 0;
    SetFocusIndex(f, index);
    Command(f, f.items[static_cast<size_t>(index)], kBnClicked);
}

void Press(Form& f, int index) {
    Item& item = f.items[static_cast<size_t>(index)];
    // A disabled item ignores keys, mouse and PressItem alike.
    if (!item.enabled) return;
    switch (item.def.kind) {
    case ItemKind::Check:
        // The check is toggled before BN_CLICKED so the procedure reads the new state.
        item.checked = item.checked ? 0 : 1;
        Command(f, item, kBnClicked);
        break;
    case ItemKind::Radio: ChooseRadio(f, index); break;
    case ItemKind::Button:
    case ItemKind::DefaultButton: Command(f, item, kBnClicked); break;
    default: break;
    }
}

void MoveTabFocus(Form& f, bool back) {
    // Tries each item at most once, wrapping; from no focus (-1) forward lands on item 0 and back
    // lands on the last. If nothing takes focus, the focus stays as it was.
    const int n = static_cast<int>(f.items.size());
    if (n == 0) return;
    int i = f.focus;
    for (int step = 0; step < n; ++step) {
        i = back ? (i <= 0 ? n - 1 : i - 1) : (i + 1) % n;
        const Item& item = f.items[static_cast<size_t>(i)];
        if (!TakesFocus(item)) continue;
        // A radio group is one stop: its checked radio, or its first.
        if (item.def.kind == ItemKind::Radio) {
            int first = 0, last = 0;
            RadioGroup(f, i, &first, &last);
            // When several radios are checked, the last of them is the stop.
            int stop = first;
            for (int r = first; r <= last; ++r)
                if (f.items[static_cast<size_t>(r)].checked) stop = r;
            if (i != stop) continue;
        }
        SetFocusIndex(f, i);
        return;
    }
}

// ---- edit boxes ----

void EditChanged(Form& f, Item& item) { Command(f, item, kEnUpdate); }

void DeleteSelection(Item& item) {
    // The selection is the byte range between caret and anchor in either order; afterwards both
    // sit at its start.
    const size_t a = std::min(item.caret, item.anchor), b = std::max(item.caret, item.anchor);
    item.text.erase(a, b - a);
    item.caret = item.anchor = a;
}

void InsertText(Form& f, Item& item, const std::string& sjis) {
    // Typed text replaces any selection, and the caret ends just after what was inserted.
    DeleteSelection(item);
    item.text.insert(item.caret, sjis);
    item.caret += sjis.size();
    item.anchor = item.caret;
    EditChanged(f, item);
}

void EditKey(Form& f, Item& item, const Input& in) {
    // Only movement and deletion keys arrive here; typed characters come through Input::Text.
    const size_t end = item.text.size();
    // With Shift held the anchor stays put, so the move extends the selection instead of
    // collapsing it.
    auto move = [&](size_t to) {
        item.caret = to;
        if (!in.shift) item.anchor = to;
    };
    switch (in.vk) {
    case kVkLeft:
        // Without Shift, Left on a selection collapses it to its start rather than moving a
        // character.
        if (!in.shift && item.caret != item.anchor)
            move(std::min(item.caret, item.anchor));
        else
            move(item.caret == 0 ? 0 : PrevChar(item.text, item.caret));
        break;
    case kVkRight:
        if (!in.shift && item.caret != item.anchor)
            move(std::max(item.caret, item.anchor));
        else
            move(NextChar(item.text, item.caret));
        break;
    case kVkHome: move(0); break;
    case kVkEnd: move(end); break;
    case kVkBack:
        // With no selection, the anchor is moved one character back so that DeleteSelection
        // removes just that character; at the start nothing is deleted and no EN_UPDATE is sent.
        if (item.caret == item.anchor) {
            if (item.caret == 0) return;
            item.anchor = PrevChar(item.text, item.caret);
        }
        DeleteSelection(item);
        EditChanged(f, item);
        break;
    case kVkDelete:
        // The same as Backspace but forward, doing nothing at the end of the text.
        if (item.caret == item.anchor) {
            if (item.caret >= end) return;
            item.anchor = NextChar(item.text, item.caret);
        }
        DeleteSelection(item);
        EditChanged(f, item);
        break;
    default: break;
    }
}

// ---- list boxes ----


}  // namespace

// The rows start 2 pixels inside the box (as MouseDown counts them), so 4 pixels are taken off the
// height; at least one row is always counted visible.
int VisibleRows(const Item& item) { return std::max(1, (item.rect.Height() - 4) / kListRowHeight); }

void ShowRow(Item& item) {
    // Scrolls just enough to bring the selection into view, then keeps the top in range. For 10
    // rows, 4 visible, selected 7 and top 0, top becomes 7-4+1 = 4, inside [0, 6].
    const int visible = VisibleRows(item);
    if (item.selected >= 0) {
        if (item.selected < item.top) item.top = item.selected;
        if (item.selected >= item.top + visible) item.top = item.selected - visible + 1;
    }
    item.top = std::clamp(item.top, 0, std::max(0, static_cast<int>(item.rows.size()) - visible));
}

size_t BoundaryOf(const std::string& s, size_t at) {
    // Gives the start of the character holding byte `at`. For [a, lead, trail] and at 2, i goes 0
    // then 1 and stops, since the next start, 3, is past 2.
    if (at >= s.size()) return s.size();
    size_t i = 0;
    while (i < at) {
        const size_t next = NextChar(s, i);
        if (next > at) break;
        i = next;
    }
    return i;
}

namespace {

void SelectRow(Form& f, Item& item, int row) {
    // An empty list keeps its selection at -1; otherwise the row is clamped into range and
    // LBN_SELCHANGE is sent only when it differs.
    const int count = static_cast<int>(item.rows.size());
    if (count == 0) return;
    row = std::clamp(row, 0, count - 1);
    const bool changed = row != item.selected;
    item.selected = row;
    ShowRow(item);
    if (changed) Command(f, item, kLbnSelChange);
}

void ListKey(Form& f, Item& item, int vk) {
    // A page is one row less than is visible, but always at least one. With no selection (-1),
    // Down and Up both land on row 0.
    const int page = VisibleRows(item) - 1;
    const int at = item.selected;
    switch (vk) {
    case kVkUp: SelectRow(f, item, at < 0 ? 0 : at - 1); break;
    case kVkDown: SelectRow(f, item, at + 1); break;
    case kVkPrior: SelectRow(f, item, at - std::max(page, 1)); break;
    case kVkNext: SelectRow(f, item, at + std::max(page, 1)); break;
    case kVkHome: SelectRow(f, item, 0); break;
    case kVkEnd: SelectRow(f, item, static_cast<int>(item.rows.size()) - 1); break;
    default: break;
    }
}

// ---- keys as the dialog itself takes them ----

int DefaultButtonIndex(const Form& f) {
    // The first enabled default button in item order; -1 when there is none.
    for (size_t i = 0; i < f.items.size(); ++i)
        if (f.items[i].def.kind == ItemKind::DefaultButton && f.items[i].enabled) return static_cast<int>(i);
    return -1;
}

void DialogKey(Form& f, const Input& in) {
    // Tab, Enter and Escape work whatever has the focus, even with no focus at all.
    Item* focused = f.focus >= 0 ? &f.items[static_cast<size_t>(f.focus)] : nullptr;
    switch (in.vk) {
    case kVkTab: MoveTabFocus(f, in.shift); return;
    case kVkReturn: {
        // The input method takes Enter while it composes.
        if (!f.composition.empty()) return;
        // Enter on a focused button presses that button, not the default one.
        if (focused && IsButton(*focused)) {
            Press(f, f.focus);
            return;
        }
        const int d = DefaultButtonIndex(f);
        if (d >= 0) Press(f, d);
        return;
    }
    case kVkEscape:
        if (!f.composition.empty()) return;
        // Escape is sent as a click on the escape id even when no such item exists.
        Send(f, kWmCommand, CommandParam(kIdEscape, kBnClicked));
        return;
    default: break;
    }
    // Other keys go only to an enabled focused item.
    if (!focused || !focused->enabled) return;
    switch (focused->def.kind) {
    case ItemKind::Edit:
        // A name box above a list moves through the list, as a file
        // dialog's does.
        if (in.vk == kVkUp || in.vk == kVkDown || in.vk == kVkPrior || in.vk == kVkNext) {
            // Only the first enabled list in item order gets the keys.
            for (Item& item : f.items)
                if (item.def.kind == ItemKind::List && item.enabled) {
                    ListKey(f, item, in.vk);
                    break;
                }
            break;
        }
        EditKey(f, *focused, in);
        break;
    case ItemKind::List: ListKey(f, *focused, in.vk); break;
    case ItemKind::Button:
    case ItemKind::DefaultButton:
    case ItemKind::Check:
        if (in.vk == kVkSpace) Press(f, f.focus);
        break;
    case ItemKind::Radio: {
        if (in.vk == kVkSpace) {
            Press(f, f.focus);
            break;
        }
        int first = 0, last = 0;
        RadioGroup(f, f.focus, &first, &last);
        // Arrows move the check inside the group and wrap: Up from its first radio checks its
        // last.
        if (in.vk == kVkUp || in.vk == kVkLeft)
            ChooseRadio(f, f.focus == first ? last : f.focus - 1);
        else if (in.vk == kVkDown || in.vk == kVkRight)
            ChooseRadio(f, f.focus == last ? first : f.focus + 1);
        break;
    }
    default: break;
    }
}

// ---- the mouse ----

// The client area's top-left in the area.
void ClientOrigin(const Form& f, int* x, int* y) {
    // Area coordinates add the frame and, when titled, the title bar to the form's position.
    int ox = 0, oy = 0;
    DialogClientOffset(f.titled, &ox, &oy);
    *x = f.x + ox;
    *y = f.y + oy;
}

bool InCloseBox(const Form& f, int x, int y) {
    if (!f.titled) return false;
    // The close box is 16 by 14 pixels, 2 inside the frame at the title's right end. With f.x 100
    // and outer width 206, right is 301, so x runs from 285 up to 300.
    const int right = f.x + f.OuterWidth() - kBorder - 2;
    return x >= right - 16 && x < right && y >= f.y + kBorder + 2 && y < f.y + kBorder + 2 + 14;
}

int HitItem(const Form& f, int x, int y) {
    int cx = 0, cy = 0;
    ClientOrigin(f, &cx, &cy);
    x -= cx;
    y -= cy;
    // Searches from the last item, so where rectangles overlap the later item in template order
    // wins.
    for (size_t i = f.items.size(); i-- > 0;) {
        const Item& item = f.items[i];
        if (!TakesFocus(item)) continue;
        if (x >= item.rect.left && x < item.rect.right && y >= item.rect.top && y < item.rect.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

void MouseDown(Form& f, const Input& in) {
    if (InCloseBox(f, in.x, in.y)) {
        // -2 marks a press on the close box; MouseUp only closes if the release is inside it too.
        f.pressed = -2;
        return;
    }
    const int index = HitItem(f, in.x, in.y);
    if (index < 0) return;
    Item& item = f.items[static_cast<size_t>(index)];
    // Focus moves on the press, before any list row or edit caret change.
    SetFocusIndex(f, index);
    int cx = 0, cy = 0;
    ClientOrigin(f, &cx, &cy);
    if (item.def.kind == ItemKind::List) {
        // Rows start 2 pixels below the list's top; a click below the last row selects nothing.
        const int row = item.top + (in.y - cy - item.rect.top - 2) / kListRowHeight;
        if (row >= 0 && row < static_cast<int>(item.rows.size())) {
            SelectRow(f, item, row);
            // The double click is reported after the row is selected, so the procedure reads the
            // clicked row.
            if (in.clicks >= 2) Command(f, item, kLbnDblClk);
        }
        return;
    }
    if (item.def.kind == ItemKind::Edit) {
        // The caret goes to the character boundary nearest the click.
        const size_t at = CaretAtX(item, in.x - cx - item.rect.left);
        item.caret = at;
        if (!in.shift) item.anchor = at;
        return;
    }
    // Buttons, checks and radios act only on release, in MouseUp.
    f.pressed = index;
}

void MouseUp(Form& f, const Input& in) {
    const int pressed = f.pressed;
    // Cleared first so the press can't fire twice; -1 means nothing is pressed.
    f.pressed = -1;
    if (pressed == -2) {
        // Goes through Feed, so the procedure gets the same WM_CLOSE handling as the Close input.
        if (InCloseBox(f, in.x, in.y)) Feed(f, Input{Input::Close});
        return;
    }
    // A release over a different item, or outside any item, cancels the press.
    if (pressed >= 0 && HitItem(f, in.x, in.y) == pressed) Press(f, pressed);
}

}  // namespace

// ---- the form ----

int Form::OuterWidth() const {
    // Worked out from the client size each call, so a title set later changes the result.
    int w = 0, h = 0;
    DialogOuterSize(clientWidth, clientHeight, titled, &w, &h);
    return w;
}

int Form::OuterHeight() const {
    int w = 0, h = 0;
    DialogOuterSize(clientWidth, clientHeight, titled, &w, &h);
    return h;
}

Item* Form::Find(int id) {
    // The first item with the id, when ids repeat.
    for (Item& item : items)
        if (item.def.id == id) return &item;
    return nullptr;
}

int Form::IndexOf(int id) const {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].def.id == id) return static_cast<int>(i);
    return -1;
}

std::vector<Form*>& Stack() {
    // Holds the RunForm locals that are running, in nesting order; RunForm pushes and erases its
    // own entry.
    static std::vector<Form*> stack;
    return stack;
}

Form* FindForm(DialogHandle handle) {
    // Nested forms are searched from the bottom; the first one with the handle is returned.
    if (handle == kNoWindow) return nullptr;
    for (Form* f : Stack())
        if (f->handle == handle) return f;
    return nullptr;
}

void Build(Form& f, const DialogTemplate& tpl, DialogProc proc) {
    f.proc = proc;
    f.kind = tpl.kind;
    f.title = tpl.title;
    f.titled = !tpl.title.empty();
    f.clientWidth = DialogUnitsToPixelsX(tpl.width);
    f.clientHeight = DialogUnitsToPixelsY(tpl.height);
    f.items.clear();
    // Item rectangles are converted from dialog units to client pixels, and each edit starts with
    // its template text.
    for (const DialogItem& def : tpl.items) {
        Item item;
        item.def = def;
        item.rect.left = DialogUnitsToPixelsX(def.x);
        item.rect.top = DialogUnitsToPixelsY(def.y);
        item.rect.right = item.rect.left + DialogUnitsToPixelsX(def.width);
        item.rect.bottom = item.rect.top + DialogUnitsToPixelsY(def.height);
        item.text = def.text;
        f.items.push_back(std::move(item));
    }
    // Centred in the area until the dialog places itself.
    f.x = std::max(0, (kDialogAreaWidth - f.OuterWidth()) / 2);
    // A form wider or taller than the area is placed at 0 rather than at a negative position.
    f.y = std::max(0, (kDialogAreaHeight - f.OuterHeight()) / 2);
    // The first item that takes focus starts with it; -1 when none does.
    f.focus = -1;
    for (size_t i = 0; i < f.items.size(); ++i)
        if (TakesFocus(f.items[i])) {
            f.focus = static_cast<int>(i);
            break;
        }
}

intptr_t Send(Form& f, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Once a form has ended, or has no procedure, nothing is delivered and 0 comes back.
    if (f.ended || !f.proc) return 0;
    return f.proc(f.handle, message, wParam, lParam);
}

void DrainPosted(Form& f) {
    // Stops as soon as a delivered message ends the dialog, leaving the rest queued.
    Message m;
    while (!f.ended && PeekWindowMessage(f.handle, m)) Send(f, m.id, m.wParam, m.lParam);
}

void Feed(Form& f, const Input& in) {
    if (f.ended) return;
    switch (in.kind) {
    case Input::KeyDown:
    case Input::KeyUp: {
        // A hook that returns true consumes the key; key-up events reach nothing else.
        const DialogKeyHook hook = g_keyHook.load();
        const bool down = in.kind == Input::KeyDown;
        if (hook && hook(f.handle, in.vk, down, !f.composition.empty())) return;
        if (down) DialogKey(f, in);
        break;
    }
    case Input::Text:
        // Committed text goes into the focused edit box if there is one, and it ends any
        // composition either way.
        if (f.focus >= 0 && f.items[static_cast<size_t>(f.focus)].def.kind == ItemKind::Edit &&
            f.items[static_cast<size_t>(f.focus)].enabled)
            InsertText(f, f.items[static_cast<size_t>(f.focus)], in.text);
        f.composition.clear();
        break;
    case Input::Compose: f.composition = in.text; break;
    case Input::MouseDown: MouseDown(f, in); break;
    case Input::MouseUp: MouseUp(f, in); break;
    case Input::Wheel:
        // Only a focused list scrolls; a positive wheel value moves the top up, and ShowRow keeps
        // it in range and on the selection.
        if (f.focus >= 0 && f.items[static_cast<size_t>(f.focus)].def.kind == ItemKind::List) {
            Item& list = f.items[static_cast<size_t>(f.focus)];
            list.top -= in.wheel;
            ShowRow(list);
        }
        break;
    case Input::Close:
        // A procedure that leaves the close alone gets the cancel command,
        // as the desktop's own dialogs do.
        if (!Send(f, kWmClose)) Send(f, kWmCommand, CommandParam(kIdEscape, kBnClicked));
        break;
    }
    // Posted messages are drained after every input, including ignored ones.
    DrainPosted(f);
}

void PressItem(Form& f, int index) {
    // Out-of-range indexes are ignored.
    if (index >= 0 && index < static_cast<int>(f.items.size())) Press(f, index);
}

std::string TranscriptText(const Form& f) {
    // Text set by SetDialogTranscriptText takes precedence over what the items hold.
    if (f.hasTranscriptText) return f.transcriptText;
    std::string text;
    auto add = [&text](const std::string& word) {
        if (!text.empty()) text += ' ';
        text += word;
    };
    // In item order, edit texts and the script words of checked radios and checks are joined by
    // spaces; an edit holding "a.txt" followed by a checked radio with word "bin" gives "a.txt
    // bin".
    for (const Item& item : f.items) {
        if (item.def.kind == ItemKind::Edit) add(item.text);
        if ((item.def.kind == ItemKind::Radio || item.def.kind == ItemKind::Check) && item.checked &&
            !item.def.scriptWord.empty())
            add(item.def.scriptWord);
    }
    return text;
}

}  // namespace form

// ---------------------------------------------------------------------------
// The public face

using form::Form;
using form::Item;

int form::RunForm(const DialogTemplate& tpl, DialogProc proc, bool scriptWhenNotShown) {
    Form f;
    form::Build(f, tpl, proc);
    // Without a window the procedure is never called and kNotShown comes back.
    f.handle = CreateMessageWindow();
    if (f.handle == kNoWindow) return kNotShown;
    form::Stack().push_back(&f);
    form::Send(f, kWmInitDialog);
    f.shown = true;
    // Messages posted during WM_INITDIALOG are delivered before anything is shown; if they, or the
    // init, end the dialog, neither desktop nor script runs and nothing is recorded.
    form::DrainPosted(f);
    bool scripted = false;
    if (!f.ended) {
        // Where nobody could answer (headless, or a desktop that shows
        // nothing) the script does; where no window can show the dialog,
        // the script too, unless the caller has a way of its own.
        const form::DesktopRun ran = CurrentDialogBackend() == DialogBackend::Desktop ? form::RunOnDesktop(f)
                                                                                      : form::DesktopRun::Unseen;
        // A desktop that could not show the dialog ends it with kNotShown only when the caller
        // asked not to script it.
        if (ran == form::DesktopRun::NotShown && !scriptWhenNotShown) {
            f.ended = true;
            f.result = kNotShown;
        } else if (ran != form::DesktopRun::Shown) {
            scripted = true;
            form::RunScripted(f, tpl);
        }
    }
    if (!f.ended) {
        f.ended = true;
        // A dialog that neither the desktop nor the script ended returns 0.
        f.result = 0;
    }
    // Only scripted runs go to the transcript.
    if (scripted) script::Record(f.kind, f.title, form::TranscriptText(f), f.result);
    // The procedure sees its window go, as a window's procedure does.
    f.ended = false;
    // ended is cleared just for this Send, which would otherwise drop the message.
    form::Send(f, kWmDestroy);
    f.ended = true;
    // The form is removed from the stack before its window goes, so lookups by handle stop finding
    // it.
    form::Stack().erase(std::find(form::Stack().begin(), form::Stack().end(), &f));
    DestroyMessageWindow(f.handle);
    return f.result;
}

// Public callers always fall back to the script when the desktop can't show a dialog.
int RunModalDialog(const DialogTemplate& tpl, DialogProc proc) { return form::RunForm(tpl, proc, true); }

void EndDialog(DialogHandle dialog, int result) {
    if (Form* f = form::FindForm(dialog)) {
        // The first EndDialog wins; a later call can't change the result.
        if (f->ended) return;
        f->ended = true;
        f->result = result;
    }
}

DialogHandle ActiveDialog() {
    // The most recently pushed form not yet ended; nested dialogs make the innermost one active.
    for (auto it = form::Stack().rbegin(); it != form::Stack().rend(); ++it)
        if (!(*it)->ended) return (*it)->handle;
    return kNoWindow;
}

bool DialogItemExists(DialogHandle dialog, int id) {
    Form* f = form::FindForm(dialog);
    return f && f->Find(id);
}

std::string GetDialogItemText(DialogHandle dialog, int id) {
    Form* f = form::FindForm(dialog);
    Item* item = f ? f->Find(id) : nullptr;
    return item ? item->text : std::string();
}

void SetDialogItemText(DialogHandle dialog, int id, std::string_view text) {
    Form* f = form::FindForm(dialog);
    Item* item = f ? f->Find(id) : nullptr;
    if (!item) return;
    // Replaces the text without sending EN_UPDATE, and puts caret, anchor and scroll back at the
    // start.
    item->text.assign(text.data(), text.size());
    item->caret = item->anchor = item->scroll = 0;
}

void SetDialogTitle(DialogHandle dialog, std::string_view title) {
    if (Form* f = form::FindForm(dialog)) {
        f->title.assign(title.data(), title.size());
        // Setting an empty title drops the title bar, which changes the outer height and the
        // client offset.
        f->titled = !f->title.empty();
    }
}

int IsDialogButtonChecked(DialogHandle dialog, int id) {
    Form* f = form::FindForm(dialog);
    Item* item = f ? f->Find(id) : nullptr;
    return item ? item->checked : 0;
}

void CheckDialogButton(DialogHandle dialog, int id, int checked) {
    Form* f = form::FindForm(dialog);
    Item* item = f ? f->Find(id) : nullptr;
    // Any non-zero value becomes 1; other radios of the group are left as they are, and no
    // BN_CLICKED is sent.
    if (item) item->checked = checked ? 1 : 0;
}

void EnableDialogItem(DialogHandle dialog, int id, bool enable) {
    Form* f = form::FindForm(dialog);
    Item* item = f ? f->Find(id) : nullptr;
    // The focus is not moved off an item being disabled; DialogKey then ignores keys aimed at it.
    if (item) item->enabled = enable;
}

void SetDialogFocus(DialogHandle dialog, int id) {
    Form* f = form::FindForm(dialog);
    if (!f) return;
    const int index = f->IndexOf(id);
    // Unlike focus moves from input, this sends no EN_KILLFOCUS to the edit box losing focus.
    if (index >= 0) f->focus = index;
}

void SetEditSelection(DialogHandle dialog, int id, int from, int to) {
    Form* f = form::FindForm(dialog);
    Item* item = f ? f->Find(id) : nullptr;
    if (!item) return;
    auto clamp = [item](int at) {
        const size_t end = item->text.size();
        // Offsets below zero or past the end mean the end, so from 0 to -1 selects all; others are
        // pulled back to their character's start.
        if (at < 0 || static_cast<size_t>(at) > end) return end;
        return form::BoundaryOf(item->text, static_cast<size_t>(at));
    };
    item->anchor = clamp(from);
    item->caret = clamp(to);
}

void GetEditSelection(DialogHandle dialog, int id, int* from, int* to) {
    Form* f = form::FindForm(dialog);
    Item* item = f ? f->Find(id) : nullptr;
    // Byte offsets, smaller first; an unknown dialog or item gives 0 and 0.
    const size_t a = item ? std::min(item->caret, item->anchor) : 0;
    const size_t b = item ? std::max(item->caret, item->anchor) : 0;
    if (from) *from = static_cast<int>(a);
    if (to) *to = static_cast<int>(b);
}

void SetListRows(DialogHandle dialog, int id, std::vector<std::string> rows) {
    Form* f = form::FindForm(dialog);
    Item* item = f ? f->Find(id) : nullptr;
    if (!item) return;
    item->rows = std::move(rows);
    // New rows start with no selection and scrolled to the top, and no LBN_SELCHANGE is sent.
    item->selected = -1;
    item->top = 0;
}

int ListSelection(DialogHandle dialog, int id) {
    Form* f = form::FindForm(dialog);
    Item* item = f ? f->Find(id) : nullptr;
    return item ? item->selected : -1;
}

void SetListSelection(DialogHandle dialog, int id, int row) {
    Form* f = form::FindForm(dialog);
    Item* item = f ? f->Find(id) : nullptr;
    if (!item) return;
    // An out-of-range row clears the selection; the list scrolls to the row, without
    // LBN_SELCHANGE.
    item->selected = row >= 0 && row < static_cast<int>(item->rows.size()) ? row : -1;
    form::ShowRow(*item);
}

void SetDialogTranscriptText(DialogHandle dialog, std::string_view text) {
    if (Form* f = form::FindForm(dialog)) {
        // Replaces what TranscriptText would build from the items when the run is recorded.
        f->hasTranscriptText = true;
        f->transcriptText.assign(text.data(), text.size());
    }
}

void MoveDialog(DialogHandle dialog, int x, int y) {
    if (Form* f = form::FindForm(dialog)) {
        // The position is taken as given, in area coordinates, without clamping.
        f->x = x;
        f->y = y;
    }
}

void DialogOuterSize(int clientWidth, int clientHeight, bool titled, int* width, int* height) {
    // For a titled 200 by 100 client area this gives 206 by 126.
    if (width) *width = clientWidth + 2 * form::kBorder;
    if (height) *height = clientHeight + 2 * form::kBorder + (titled ? form::kTitleHeight : 0);
}

void DialogClientOffset(bool titled, int* x, int* y) {
    if (x) *x = form::kBorder;
    if (y) *y = form::kBorder + (titled ? form::kTitleHeight : 0);
}

// A dialog unit is a quarter of an average character's width and an eighth
// of its height in the font the resources were laid out for: characters
// of about 6.7 by 12 pixels.
int DialogUnitsToPixelsX(int units) { return units * 5 / 3; }
// Integer division truncates: 7 units give 11 pixels across (35/3) and 10 down (21/2).
int DialogUnitsToPixelsY(int units) { return units * 3 / 2; }

// A null hook removes the current one.
void SetDialogKeyHook(DialogKeyHook hook) { form::g_keyHook = hook; }

}  // namespace plat
