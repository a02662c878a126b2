#!/usr/bin/env python3
"""Writes the kit's style sheets, kit/resources/qss/{light,dark}/<name>.qss.

Each sheet is one template filled with the light or the dark colour set, so the two themes
never drift apart. Accent colours stay as the kit's variables (--ThemeColorPrimary ...) and
the font list as --FontFamilies: the style-sheet service substitutes them when it applies a
sheet. Sheets that must be byte-for-byte the same in both themes select on [sqwTheme=...].
Run again after a change; the output is committed.
The sheets named in HAND_WRITTEN are kept by hand under kit/resources/qss and never written here.
"""
import os
from string import Template

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "kit", "resources", "qss")

THEMES = {
    "light": dict(
        fg="#1f1f1f", fg2="rgba(0, 0, 0, 0.62)", fg3="rgba(0, 0, 0, 0.45)", disabled="rgba(0, 0, 0, 0.36)",
        window="#f9f9f9", layer="#f3f3f3", card="rgba(255, 255, 255, 0.7)", card_hover="rgba(249, 249, 249, 0.5)",
        card_press="rgba(249, 249, 249, 0.3)", control="rgba(255, 255, 255, 0.7)",
        control_hover="rgba(249, 249, 249, 0.5)", control_press="rgba(249, 249, 249, 0.3)",
        border="rgba(0, 0, 0, 0.073)", border_strong="rgba(0, 0, 0, 0.16)", bottom="rgba(0, 0, 0, 0.183)",
        popup="#f9f9f9", popup_border="rgba(0, 0, 0, 0.14)", item_hover="rgba(0, 0, 0, 0.05)",
        item_press="rgba(0, 0, 0, 0.03)", on_accent="#ffffff", edit="rgba(255, 255, 255, 0.7)",
        edit_focus="#ffffff", scroll="rgba(0, 0, 0, 0.45)", tip="#f9f9f9", tip_text="#1f1f1f",
        state_text="#ffffff", groove="rgba(0, 0, 0, 0.45)", mask="rgba(0, 0, 0, 0.3)",
        dialog="#ffffff", dialog_bar="#f3f3f3", text="black", picker_hint="rgba(0, 0, 0, 0.6)",
        picker_hover="rgba(0, 0, 0, 0.024)",
    ),
    "dark": dict(
        fg="#f3f3f3", fg2="rgba(255, 255, 255, 0.78)", fg3="rgba(255, 255, 255, 0.54)",
        disabled="rgba(255, 255, 255, 0.36)", window="#202020", layer="#272727",
        card="rgba(255, 255, 255, 0.051)", card_hover="rgba(255, 255, 255, 0.08)",
        card_press="rgba(255, 255, 255, 0.03)", control="rgba(255, 255, 255, 0.061)",
        control_hover="rgba(255, 255, 255, 0.084)", control_press="rgba(255, 255, 255, 0.033)",
        border="rgba(255, 255, 255, 0.053)", border_strong="rgba(255, 255, 255, 0.12)",
        bottom="rgba(255, 255, 255, 0.09)", popup="#2c2c2c", popup_border="rgba(0, 0, 0, 0.35)",
        item_hover="rgba(255, 255, 255, 0.06)", item_press="rgba(255, 255, 255, 0.04)", on_accent="#000000",
        edit="rgba(255, 255, 255, 0.061)", edit_focus="#1f1f1f", scroll="rgba(255, 255, 255, 0.55)",
        tip="#2b2b2b", tip_text="#f3f3f3", state_text="#000000", groove="rgba(255, 255, 255, 0.54)",
        mask="rgba(0, 0, 0, 0.6)", dialog="#2b2b2b", dialog_bar="#202020", text="white",
        picker_hint="rgba(255, 255, 255, 0.6)", picker_hover="rgba(255, 255, 255, 0.03)",
    ),
}

SHEETS = {}

SHEETS["global"] = """QWidget {
    font-family: --FontFamilies;
    color: $fg;
}
"""

SHEETS["button"] = """QPushButton[sqw="PushButton"], QToolButton[sqw="ToolButton"],
QPushButton[sqw="TogglePushButton"], QToolButton[sqw="ToggleToolButton"],
QPushButton[sqw="DropDownPushButton"], QToolButton[sqw="DropDownToolButton"],
QPushButton[sqw="PillPushButton"], QToolButton[sqw="PillToolButton"],
QToolButton[sqw="SplitDropButton"], QPushButton[sqw="OutlinedPushButton"], QToolButton[sqw="OutlinedToolButton"] {
    color: $fg;
    background-color: $control;
    border: 1px solid $border;
    border-bottom: 1px solid $bottom;
    border-radius: 5px;
    padding: 5px 12px 6px 12px;
    font: 14px --FontFamilies;
    outline: none;
}

QToolButton[sqw="ToolButton"], QToolButton[sqw="ToggleToolButton"], QToolButton[sqw="DropDownToolButton"],
QToolButton[sqw="PillToolButton"], QToolButton[sqw="OutlinedToolButton"] {
    padding: 5px 9px 6px 8px;
}

QPushButton[sqw="PillPushButton"], QToolButton[sqw="PillToolButton"] {
    border-radius: 15px;
}

QPushButton[sqw="PushButton"]:hover, QToolButton[sqw="ToolButton"]:hover,
QPushButton[sqw="TogglePushButton"]:hover, QToolButton[sqw="ToggleToolButton"]:hover,
QPushButton[sqw="DropDownPushButton"]:hover, QToolButton[sqw="DropDownToolButton"]:hover,
QPushButton[sqw="PillPushButton"]:hover, QToolButton[sqw="PillToolButton"]:hover,
QToolButton[sqw="SplitDropButton"]:hover {
    background-color: $control_hover;
}

QPushButton[sqw="PushButton"]:pressed, QToolButton[sqw="ToolButton"]:pressed,
QPushButton[sqw="TogglePushButton"]:pressed, QToolButton[sqw="ToggleToolButton"]:pressed,
QPushButton[sqw="DropDownPushButton"]:pressed, QToolButton[sqw="DropDownToolButton"]:pressed,
QPushButton[sqw="PillPushButton"]:pressed, QToolButton[sqw="PillToolButton"]:pressed,
QToolButton[sqw="SplitDropButton"]:pressed {
    color: $fg2;
    background-color: $control_press;
    border-bottom: 1px solid $border;
}

QPushButton[sqw="PushButton"]:disabled, QToolButton[sqw="ToolButton"]:disabled,
QPushButton[sqw="TogglePushButton"]:disabled, QToolButton[sqw="ToggleToolButton"]:disabled,
QPushButton[sqw="DropDownPushButton"]:disabled, QToolButton[sqw="DropDownToolButton"]:disabled {
    color: $disabled;
    background-color: $control_press;
    border: 1px solid $border;
}

QPushButton[sqw="PrimaryPushButton"], QToolButton[sqw="PrimaryToolButton"],
QPushButton[sqw="PrimaryDropDownPushButton"], QToolButton[sqw="PrimaryDropDownToolButton"],
QToolButton[sqw="PrimarySplitDropButton"], QPushButton[sqw="FilledPushButton"], QToolButton[sqw="FilledToolButton"],
QPushButton[sqw="TogglePushButton"]:checked, QToolButton[sqw="ToggleToolButton"]:checked,
QPushButton[sqw="TransparentTogglePushButton"]:checked, QToolButton[sqw="TransparentToggleToolButton"]:checked,
QPushButton[sqw="PillPushButton"]:checked, QToolButton[sqw="PillToolButton"]:checked {
    color: $on_accent;
    background-color: --ThemeColorPrimary;
    border: 1px solid --ThemeColorLight1;
    border-bottom: 1px solid --ThemeColorDark1;
    border-radius: 5px;
}

QPushButton[sqw="PrimaryPushButton"]:hover, QToolButton[sqw="PrimaryToolButton"]:hover,
QPushButton[sqw="PrimaryDropDownPushButton"]:hover, QToolButton[sqw="PrimaryDropDownToolButton"]:hover,
QPushButton[sqw="TogglePushButton"]:checked:hover, QToolButton[sqw="ToggleToolButton"]:checked:hover {
    background-color: --ThemeColorLight1;
    border: 1px solid --ThemeColorLight2;
    border-bottom: 1px solid --ThemeColorDark1;
}

QPushButton[sqw="PrimaryPushButton"]:pressed, QToolButton[sqw="PrimaryToolButton"]:pressed,
QPushButton[sqw="PrimaryDropDownPushButton"]:pressed, QToolButton[sqw="PrimaryDropDownToolButton"]:pressed,
QPushButton[sqw="TogglePushButton"]:checked:pressed, QToolButton[sqw="ToggleToolButton"]:checked:pressed {
    color: $fg2;
    background-color: --ThemeColorLight3;
    border: 1px solid --ThemeColorLight3;
}

QPushButton[sqw="PrimaryPushButton"]:disabled, QToolButton[sqw="PrimaryToolButton"]:disabled {
    color: $disabled;
    background-color: $control_press;
    border: 1px solid $border;
}

QPushButton[sqw="TransparentPushButton"], QToolButton[sqw="TransparentToolButton"],
QPushButton[sqw="TransparentTogglePushButton"], QToolButton[sqw="TransparentToggleToolButton"],
QPushButton[sqw="TransparentDropDownPushButton"], QToolButton[sqw="TransparentDropDownToolButton"],
QPushButton[sqw="TextPushButton"], QToolButton[sqw="TextToolButton"], QToolButton[sqw="CommandButton"],
QToolButton[sqw="MoreActionsButton"], QToolButton[sqw="FolderRemoveButton"], QToolButton[sqw="ExpandButton"] {
    color: $fg;
    background-color: transparent;
    border: none;
    border-radius: 5px;
    padding: 5px 10px;
    font: 14px --FontFamilies;
}

QPushButton[sqw="TransparentPushButton"]:hover, QToolButton[sqw="TransparentToolButton"]:hover,
QPushButton[sqw="TransparentTogglePushButton"]:hover, QToolButton[sqw="TransparentToggleToolButton"]:hover,
QPushButton[sqw="TransparentDropDownPushButton"]:hover, QToolButton[sqw="TransparentDropDownToolButton"]:hover,
QPushButton[sqw="TextPushButton"]:hover, QToolButton[sqw="TextToolButton"]:hover, QToolButton[sqw="CommandButton"]:hover,
QToolButton[sqw="MoreActionsButton"]:hover, QToolButton[sqw="FolderRemoveButton"]:hover, QToolButton[sqw="ExpandButton"]:hover {
    background-color: $item_hover;
}

QPushButton[sqw="TransparentPushButton"]:pressed, QToolButton[sqw="TransparentToolButton"]:pressed,
QToolButton[sqw="CommandButton"]:pressed, QToolButton[sqw="MoreActionsButton"]:pressed {
    color: $fg2;
    background-color: $item_press;
}

QPushButton[sqw="HyperlinkButton"], QToolButton[sqw="HyperlinkToolButton"], QPushButton[sqw="LuminaPushButton"] {
    color: --ThemeColorPrimary;
    background-color: transparent;
    border: none;
    border-radius: 5px;
    padding: 5px 12px;
    font: 14px --FontFamilies;
}

QPushButton[sqw="HyperlinkButton"]:hover, QToolButton[sqw="HyperlinkToolButton"]:hover {
    color: --ThemeColorDark1;
    background-color: $item_hover;
}

QPushButton[sqw="HyperlinkButton"]:pressed, QToolButton[sqw="HyperlinkToolButton"]:pressed {
    color: --ThemeColorDark2;
    background-color: $item_press;
}

QPushButton[sqw="OutlinedPushButton"], QToolButton[sqw="OutlinedToolButton"] {
    color: --ThemeColorPrimary;
    background-color: transparent;
    border: 1px solid --ThemeColorPrimary;
}

QPushButton[sqw="RoundPushButton"], QToolButton[sqw="RoundToolButton"] {
    color: $fg;
    background-color: $control;
    border: 1px solid $border;
    border-radius: 16px;
    padding: 5px 14px;
}

QPushButton[sqw="Chip"], QPushButton[sqw="Tag"] {
    color: $fg;
    background-color: $control;
    border: 1px solid $border_strong;
    border-radius: 12px;
    padding: 2px 10px;
    font: 12px --FontFamilies;
}

QPushButton[sqw="Chip"]:checked, QPushButton[sqw="Tag"]:checked {
    color: $on_accent;
    background-color: --ThemeColorPrimary;
    border: 1px solid --ThemeColorPrimary;
}

QWidget[sqw="CommandBar"], QWidget[sqw="CommandBarView"] {
    background-color: transparent;
    border: none;
}

QRadioButton[sqw="RadioButton"] {
    color: $fg;
    font: 14px --FontFamilies;
    min-height: 24px;
    spacing: 8px;
}

QRadioButton[sqw="RadioButton"]:disabled {
    color: $disabled;
}
"""

SHEETS["label"] = """QLabel[sqw="CaptionLabel"], QLabel[sqw="BodyLabel"], QLabel[sqw="StrongBodyLabel"],
QLabel[sqw="SubtitleLabel"], QLabel[sqw="TitleLabel"], QLabel[sqw="LargeTitleLabel"], QLabel[sqw="DisplayLabel"] {
    color: $text;
    background-color: transparent;
}

QPushButton[sqw="HyperlinkLabel"] {
    color: --ThemeColorPrimary;
    border: none;
    background-color: transparent;
    text-align: left;
    padding: 0;
    margin: 0;
}

QPushButton[sqw="HyperlinkLabel"][underline="true"] {
    text-decoration: underline;
}

QPushButton[sqw="HyperlinkLabel"][underline="false"] {
    text-decoration: none;
}

QPushButton[sqw="HyperlinkLabel"]:hover {
    color: --ThemeColorDark1;
}

QPushButton[sqw="HyperlinkLabel"]:pressed {
    color: --ThemeColorLight1;
}

QLabel[sqw="ImageLabel"], QLabel[sqw="AvatarWidget"] {
    background-color: transparent;
}

QLabel:disabled { color: $disabled; }
"""

SHEETS["check_box"] = """QCheckBox[sqw="CheckBox"] {
    color: $text;
    spacing: 8px;
    min-width: 28px;
    min-height: 22px;
    outline: none;
    margin-left: 1px;
}

QCheckBox[sqw="CheckBox"]::indicator {
    width: 18px;
    height: 18px;
    border-radius: 5px;
    border: 1px solid transparent;
    background-color: transparent;
}

QCheckBox[sqw="CheckBox"]:disabled {
    color: $disabled;
}
"""

SHEETS["slider"] = """QSlider:horizontal {
    min-height: 24px;
}

QSlider::groove:horizontal {
    height: 4px;
    background-color: $groove;
    border-radius: 2px;
}

QSlider::sub-page:horizontal {
    background: --ThemeColorPrimary;
    height: 4px;
    border-radius: 2px;
}

QSlider:vertical {
    min-width: 24px;
}

QSlider::groove:vertical {
    width: 4px;
    background-color: $groove;
    border-radius: 2px;
}

QSlider::add-page:vertical {
    background: --ThemeColorPrimary;
    width: 4px;
    border-radius: 2px;
}

QSlider::handle {
    border: 1px solid $border_strong;
    width: 20px;
    min-height: 20px;
    border-radius: 11px;
    background-color: $popup;
}
"""

SHEETS["switch_button"] = """QWidget[sqw="SwitchButton"] {
    qproperty-spacing: 12;
    background-color: transparent;
}

QWidget[sqw="SwitchButton"] QLabel {
    color: $text;
    font: 14px --FontFamilies;
    background-color: transparent;
    border: none;
}

QWidget[sqw="SwitchButton"] QLabel:disabled {
    color: $disabled;
}
"""

SHEETS["scroll_bar"] = """QScrollArea[sqw="ScrollArea"], QScrollArea[sqw="SingleDirectionScrollArea"], QScrollArea[sqw="SmoothScrollArea"] {
    background-color: transparent;
    border: none;
}

QWidget[sqw="ScrollBar"], QWidget[sqw="SmoothScrollBar"] {
    background-color: transparent;
}

QScrollBar {
    background: transparent;
    width: 8px;
    height: 8px;
}

QScrollBar::handle {
    background: $scroll;
    border-radius: 2px;
    min-height: 24px;
    min-width: 24px;
}

QScrollBar::add-line, QScrollBar::sub-line, QScrollBar::add-page, QScrollBar::sub-page {
    background: transparent;
    border: none;
    width: 0px;
    height: 0px;
}
"""

SHEETS["tab_view"] = """QWidget[sqw="TabBar"], QWidget[sqw="TabWidget"] {
    background-color: transparent;
    border: none;
}

QWidget[sqw="TabItem"] {
    font: 12px --FontFamilies;
    border: none;
    border-radius: 5px;
    padding: 0px 8px;
}

QWidget[sqw="TabItem"][sqwTheme="light"] { color: #1f1f1f; }
QWidget[sqw="TabItem"][sqwTheme="dark"] { color: #f3f3f3; }
QWidget[sqw="TabItem"][selected=true][sqwTheme="light"] { background-color: #f9f9f9; }
QWidget[sqw="TabItem"][selected=true][sqwTheme="dark"] { background-color: #282828; }
"""

SHEETS["pips_pager"] = """QWidget[sqw="PipsPager"] {
    background-color: transparent;
    border: none;
}

QToolButton[sqw="PipsPagerScrollButton"] {
    background-color: transparent;
    border: none;
    border-radius: 4px;
}

QToolButton[sqw="PipsPagerScrollButton"][sqwTheme="light"]:hover { background-color: rgba(0, 0, 0, 0.05); }
QToolButton[sqw="PipsPagerScrollButton"][sqwTheme="dark"]:hover { background-color: rgba(255, 255, 255, 0.06); }
"""

SHEETS["info_badge"] = """QLabel[sqw="InfoBadge"], QLabel[sqw="DotInfoBadge"], QLabel[sqw="IconInfoBadge"] {
    padding: 1px 3px 1px 3px;
    color: $on_accent;
}
"""

SHEETS["state_tool_tip"] = """QWidget[sqw="StateToolTip"] {
    background-color: --ThemeColorDark1;
    border: none;
    border-radius: 7px;
}

QWidget[sqw="StateToolTip"] > QLabel {
    color: $state_text;
    background-color: transparent;
}

QWidget[sqw="StateToolTip"] > QLabel#titleLabel {
    font: 14px --FontFamilies;
}

QWidget[sqw="StateToolTip"] > QLabel#contentLabel {
    font: 13px --FontFamilies;
}
"""

SHEETS["flyout"] = """QWidget[sqw="FlyoutViewBase"], QWidget[sqw="FlyoutView"] {
    background-color: $popup;
    border: 1px solid $popup_border;
    border-radius: 8px;
}

QWidget[sqw="AcrylicFlyoutViewBase"], QWidget[sqw="AcrylicFlyoutView"],
QWidget[sqw="Flyout"], QWidget[sqw="AcrylicFlyout"] {
    background-color: transparent;
    border: none;
}

QLabel#titleLabel {
    font: 600 14px --FontFamilies;
    color: $fg;
    background-color: transparent;
}

QLabel#contentLabel {
    font: 14px --FontFamilies;
    color: $fg;
    background-color: transparent;
}
"""

SHEETS["teaching_tip"] = """QWidget[sqw="TeachingTip"], QFrame[sqw="TeachingTipView"] {
    background-color: transparent;
    border: none;
}

QLabel#titleLabel {
    font: 600 14px --FontFamilies;
    color: $fg;
    background-color: transparent;
}

QLabel#contentLabel {
    font: 14px --FontFamilies;
    color: $fg;
    background-color: transparent;
}
"""

DIALOG = """QWidget[sqw="$one"], QWidget[sqw="$two"] {
    background-color: $dialog;
    border: 1px solid $popup_border;
    border-radius: 10px;
}

QWidget#windowMask {
    background-color: $mask;
}

QFrame#buttonGroup {
    background-color: $dialog_bar;
    border-top: 1px solid $border;
    border-bottom-left-radius: 10px;
    border-bottom-right-radius: 10px;
}

QLabel#titleLabel {
    font: 600 20px --FontFamilies;
    color: $fg;
    background-color: transparent;
    border: none;
}

QLabel#contentLabel {
    font: 14px --FontFamilies;
    color: $fg;
    background-color: transparent;
    border: none;
}

QPushButton#cancelButton {
    color: $fg;
    background-color: $control;
    border: 1px solid $border;
    border-bottom: 1px solid $bottom;
    border-radius: 5px;
    padding: 5px 12px 6px 12px;
    font: 14px --FontFamilies;
}

QPushButton#cancelButton:hover {
    background-color: $control_hover;
}

QPushButton#cancelButton:pressed {
    color: $fg2;
    background-color: $control_press;
}
"""

SHEETS["message_dialog"] = DIALOG.replace("$one", "MessageDialog").replace("$two", "MessageDialog")
SHEETS["folder_list_dialog"] = DIALOG.replace("$one", "FolderListDialog").replace("$two", "FolderListDialog")

SHEETS["navigation_interface"] = """QWidget[sqw="NavigationInterface"] {
    background-color: transparent;
}

QFrame[sqw="NavigationPanel"][menu=false] {
    background-color: transparent;
    border: 1px solid transparent;
    border-top-right-radius: 7px;
    border-bottom-right-radius: 7px;
}

QFrame[sqw="NavigationPanel"][menu=true][sqwTheme="light"] {
    background-color: rgb(243, 243, 243);
    border: 1px solid rgb(229, 229, 229);
    border-top-right-radius: 7px;
    border-bottom-right-radius: 7px;
}

QFrame[sqw="NavigationPanel"][menu=true][sqwTheme="dark"] {
    background-color: rgb(32, 32, 32);
    border: 1px solid rgb(57, 57, 57);
    border-top-right-radius: 7px;
    border-bottom-right-radius: 7px;
}

QFrame[sqw="NavigationPanel"][menu=true][transparent=true],
QFrame[sqw="NavigationPanel"][menu=false][transparent=true] {
    background-color: transparent;
}

QWidget[sqw="NavigationBar"], QWidget[sqw="NavigationScrollWidget"] {
    background-color: transparent;
}

QWidget[sqw="NavigationSeparator"][sqwTheme="light"] { background-color: rgba(0, 0, 0, 0.08); }
QWidget[sqw="NavigationSeparator"][sqwTheme="dark"] { background-color: rgba(255, 255, 255, 0.08); }
"""

SHEETS["sable_window"] = """QMainWindow[sqw="SableWindow"], QMainWindow[sqw="MSSableWindow"], QWidget[sqw="SableWidget"],
QWidget#SableWindowContent, QFrame[sqw="SableTitleBar"] {
    background-color: transparent;
}

QStackedWidget[sqw="NavigationStack"][sqwTheme="light"] {
    border: 1px solid rgba(0, 0, 0, 17);
    border-right: none;
    border-bottom: none;
    border-top-left-radius: 10px;
    border-bottom-right-radius: 8px;
    background-color: rgba(255, 255, 255, 128);
}

QStackedWidget[sqw="NavigationStack"][sqwTheme="dark"] {
    border: 1px solid rgba(0, 0, 0, 46);
    border-right: none;
    border-bottom: none;
    border-top-left-radius: 10px;
    border-bottom-right-radius: 8px;
    background-color: rgba(255, 255, 255, 8);
}

QStackedWidget[sqw="NavigationStack"][isTransparent=true] {
    background-color: transparent;
    border: none;
}
"""

SHEETS["pivot"] = ""  # written by pivot_sheet

SHEETS["icon_widget"] = """QWidget[sqw="IconWidget"] {
    background-color: transparent;
    border: none;
}
"""

# The picker is a frame of column buttons (#pickerButton) that carry their state as properties:
# hasValue, hasBorder, align, enter (pointer over the picker) and pressed; time_picker.qss has the same rules.
PICKER = """QFrame[sqw="$cls"] {
    background-color: $control;
    border: 1px solid $border;
    border-bottom: 1px solid $bottom;
    border-radius: 5px;
}

QFrame[sqw="$cls"][pressed=true] {
    background-color: $control_press;
}

QFrame[sqw="$cls"] #pickerButton {
    color: $picker_hint;
    background-color: transparent;
    border: none;
    border-radius: 0px;
    font: 14px --FontFamilies;
    padding: 0px 10px;
    text-align: center;
}

QFrame[sqw="$cls"] #pickerButton[hasValue=true] {
    color: $text;
}

QFrame[sqw="$cls"] #pickerButton[hasBorder=true] {
    border-right: 1px solid $border;
}

QFrame[sqw="$cls"] #pickerButton[align="left"] {
    text-align: left;
}

QFrame[sqw="$cls"] #pickerButton[align="right"] {
    text-align: right;
}

QFrame[sqw="$cls"] #pickerButton[enter=true] {
    background-color: $picker_hover;
}

QFrame[sqw="$cls"] #pickerButton[pressed=true] {
    color: $fg3;
    background-color: transparent;
}

QFrame[sqw="$cls"] #pickerButton:disabled {
    color: $disabled;
}

QWidget[sqw="$panel"], QWidget[sqw="PickerPanel"] {
    background-color: $popup;
    border: 1px solid $popup_border;
    border-radius: 8px;
}
"""

SHEETS["date_picker"] = PICKER.replace("$cls", "DatePicker").replace("$panel", "DatePickerPanel")

SHEETS["flip_view"] = """QWidget[sqw="FlipView"] {
    background-color: transparent;
    border: none;
}
"""

SHEETS["media_player"] = """QWidget[sqw="MediaPlayer"] {
    background-color: $card;
    border: 1px solid $border;
    border-radius: 8px;
}

QLabel {
    color: $fg;
    font: 12px --FontFamilies;
    background-color: transparent;
}
"""

STATUS = {
    "light": dict(success="#0f7b0f", caution="#9d5d00", critical="#c42b1c", error="#c42b1c",
                  success_bg="#dff6dd", caution_bg="#fff4ce", critical_bg="#fde7e9", glyph="black"),
    "dark": dict(success="#6ccb5f", caution="#fce100", critical="#ff99a4", error="#ff99a4",
                 success_bg="#393d1b", caution_bg="#433519", critical_bg="#442726", glyph="white"),
}

# Sheets that must be the same text in both themes (they select on [sqwTheme=...] instead).
SAME_IN_BOTH = {"sable_window", "navigation_interface", "card_widget", "flip_view", "icon_widget", "pips_pager",
                "tab_view"}

# Kept by hand under kit/resources/qss, never written here.
HAND_WRITTEN = ["calendar_picker", "card_widget", "color_dialog", "combo_box", "dialog", "expand_setting_card", "info_bar",
                "line_edit", "list_view", "menu", "setting_card", "setting_card_group", "spin_box", "table_view",
                "time_picker", "tool_tip", "tree_view"]

NAMES = ["global", "button", "label", "check_box", "slider", "switch_button", "scroll_bar", "tab_view",
         "pips_pager", "info_badge", "state_tool_tip", "flyout", "teaching_tip", "message_dialog",
         "folder_list_dialog", "navigation_interface", "sable_window", "pivot", "icon_widget",
         "date_picker", "flip_view", "media_player"]


# The button sheet: rules in a fixed order over member lists of style classes; the light and the
# dark file differ in values and in the split-button rules.
def _sel(push, tool, suffix=""):
    out = ['QPushButton[sqw="%s"]%s' % (m, suffix) for m in push]
    out += ['QToolButton[sqw="%s"]%s' % (m, suffix) for m in tool]
    return out


def _rule(selectors, declarations):
    return ",\n".join(selectors) + " {\n" + "".join("    %s;\n" % d for d in declarations) + "}\n"


FRAMED = (["PushButton", "DropDownPushButton", "TogglePushButton", "TransparentPushButton",
           "TransparentDropDownPushButton", "TransparentTogglePushButton", "PillPushButton", "FilledPushButton",
           "OutlinedPushButton", "TextPushButton", "LuminaPushButton", "RoundPushButton", "Chip", "Tag"],
          ["ToolButton", "DropDownToolButton", "ToggleToolButton", "TransparentToolButton",
           "TransparentDropDownToolButton", "TransparentToggleToolButton", "PillToolButton", "FolderRemoveButton",
           "SplitDropButton", "FilledToolButton", "OutlinedToolButton", "TextToolButton", "RoundToolButton",
           "HyperlinkToolButton"])
TOOL_PADDING = ([], ["ToolButton", "DropDownToolButton", "ToggleToolButton", "TransparentToolButton",
                     "TransparentDropDownToolButton", "TransparentToggleToolButton", "PillToolButton",
                     "PrimaryToolButton", "SplitDropButton", "PrimarySplitDropButton", "FolderRemoveButton",
                     "FilledToolButton", "OutlinedToolButton", "TextToolButton", "RoundToolButton",
                     "HyperlinkToolButton"])
ICON_PADDING = (["PushButton", "PrimaryPushButton", "TogglePushButton", "TransparentPushButton",
                 "TransparentTogglePushButton", "PillPushButton", "FilledPushButton", "OutlinedPushButton",
                 "TextPushButton", "LuminaPushButton", "Tag"], [])
DROP_DOWN = (["DropDownPushButton", "PrimaryDropDownPushButton", "TransparentDropDownPushButton"],
             ["DropDownToolButton", "PrimaryDropDownToolButton", "TransparentDropDownToolButton"])
STANDARD = (["PushButton", "DropDownPushButton", "TogglePushButton", "TransparentPushButton",
             "TransparentDropDownPushButton", "TransparentTogglePushButton", "PillPushButton"],
            ["ToolButton", "DropDownToolButton", "ToggleToolButton", "TransparentToolButton",
             "TransparentDropDownToolButton", "TransparentToggleToolButton", "PillToolButton", "FolderRemoveButton",
             "SplitDropButton"])
TRANSPARENT = (["TransparentPushButton", "TransparentDropDownPushButton", "TransparentTogglePushButton"],
               ["TransparentToolButton", "TransparentToggleToolButton", "TransparentDropDownToolButton",
                "CommandButton", "MoreActionsButton"])


def _accent(suffix=""):
    plain_push = ["PrimaryPushButton", "PrimaryDropDownPushButton"]
    plain_tool = ["PrimaryToolButton", "PrimaryDropDownToolButton", "PrimarySplitDropButton"]
    toggle_push = ["TogglePushButton", "TransparentTogglePushButton"]
    toggle_tool = ["ToggleToolButton", "TransparentToggleToolButton", "CommandButton"]
    return (_sel(plain_push, plain_tool, suffix) + _sel(toggle_push, toggle_tool, ":checked" + suffix))


def _radio(theme):
    light = theme == "light"
    sel = 'QRadioButton[sqw="RadioButton"]'
    inner = "rgb(255, 255, 255)" if light else "rgb(0, 0, 0)"

    def grad(stops):
        return ("background-color: qradialgradient(spread:pad, cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, "
                + ", ".join("stop:%s %s" % s for s in stops) + ")")

    checked = grad([("0", inner), ("0.5", inner), ("0.6", "--ThemeColorPrimary"), ("1", "--ThemeColorPrimary")])
    out = [
        _rule([sel], ["min-height: 24px", "max-height: 24px", "background-color: transparent",
                      "font: 14px --FontFamilies", "color: %s" % ("black" if light else "white"), "spacing: 8px"]),
        _rule([sel + "::indicator"], ["width: 18px", "height: 18px", "border-radius: 11px",
                                      "border: 2px solid %s" % ("#999999" if light else "#848484"),
                                      "background-color: %s" % ("rgba(0, 0, 0, 5)" if light else "transparent"),
                                      "margin-right: 4px"]),
        _rule([sel + "::indicator:hover"],
              ["background-color: %s" % ("rgba(0, 0, 0, 0)" if light else "rgba(255, 255, 255, 16)")]),
        _rule([sel + "::indicator:pressed"],
              ["border: 2px solid %s" % ("#bbbbbb" if light else "#434343"),
               grad([("0", inner), ("0.5", inner), ("0.6", "rgb(225, 224, 223)" if light else "rgb(43, 42, 42)"),
                     ("1", "rgb(225, 224, 223)" if light else "rgb(43, 42, 42)")])]),
        _rule([sel + "::indicator:checked"], ["height: 22px", "width: 22px", "border: none", "border-radius: 11px",
                                              checked]),
        _rule([sel + "::indicator:checked:hover"],
              [grad([("0", inner), ("0.6", inner), ("0.7", "--ThemeColorPrimary"), ("1", "--ThemeColorPrimary")])]),
        _rule([sel + "::indicator:checked:pressed"], [checked]),
        _rule([sel + ":disabled"], ["color: %s" % ("rgba(0, 0, 0, 110)" if light else "rgba(255, 255, 255, 0.3628)")]),
        _rule([sel + "::indicator:disabled"],
              ["border: 2px solid %s" % ("#bbbbbb" if light else "#646464"), "background-color: transparent"]),
        _rule([sel + "::indicator:disabled:checked"],
              ["border: none", grad([("0", inner), ("0.5", inner),
                                     ("0.6", "rgba(0, 0, 0, 0.2169)" if light else "rgba(255, 255, 255, 0.158)"),
                                     ("1", "rgba(0, 0, 0, 0.2169)" if light else "rgba(255, 255, 255, 0.158)")])]),
    ]
    return out


def button_sheet(theme):
    light = theme == "light"
    rules = []
    add = lambda sels, decls: rules.append(_rule(sels, decls))
    if light:
        add(_sel(*FRAMED), ["color: black", "background: rgba(255, 255, 255, 0.7)",
                            "border: 1px solid rgba(0, 0, 0, 0.073)", "border-bottom: 1px solid rgba(0, 0, 0, 0.183)",
                            "border-radius: 5px", "padding: 5px 12px 6px 12px", "outline: none"])
    else:
        add(_sel(*FRAMED), ["background: rgba(255, 255, 255, 0.0605)", "border: 1px solid rgba(255, 255, 255, 0.053)",
                            "border-top: 1px solid rgba(255, 255, 255, 0.08)", "border-radius: 5px", "color: white",
                            "padding: 5px 12px 6px 12px", "outline: none"])
    add(_sel(*TOOL_PADDING), ["padding: 5px 9px 6px 8px"])
    add(_sel(["PushButton"], [], '[isPlaceholderText="true"]'),
        ["color: %s" % ("rgba(0, 0, 0, 0.6063)" if light else "rgba(255, 255, 255, 0.6063)")])
    add(_sel(*ICON_PADDING, '[hasIcon="false"]'), ["padding: 5px 12px 6px 12px"])
    add(_sel(*ICON_PADDING, '[hasIcon="true"]'), ["padding: 5px 12px 6px 36px"])
    add(_sel([], DROP_DOWN[1]), ["padding: 5px 31px 6px 8px"])
    add(_sel(DROP_DOWN[0], [], '[hasIcon="false"]'), ["padding: 5px 31px 6px 12px"])
    add(_sel(DROP_DOWN[0], [], '[hasIcon="true"]'), ["padding: 5px 31px 6px 36px"])
    add(_sel(*STANDARD, ":hover"),
        ["background: %s" % ("rgba(249, 249, 249, 0.5)" if light else "rgba(255, 255, 255, 0.0837)")])
    if light:
        add(_sel(*STANDARD, ":pressed"), ["color: rgba(0, 0, 0, 0.63)", "background: rgba(249, 249, 249, 0.3)",
                                          "border-bottom: 1px solid rgba(0, 0, 0, 0.073)"])
        add(_sel(*STANDARD, ":disabled"), ["color: rgba(0, 0, 0, 0.36)", "background: rgba(249, 249, 249, 0.3)",
                                           "border: 1px solid rgba(0, 0, 0, 0.06)",
                                           "border-bottom: 1px solid rgba(0, 0, 0, 0.06)"])
    else:
        add(_sel(*STANDARD, ":pressed"), ["color: rgba(255, 255, 255, 0.786)",
                                          "background: rgba(255, 255, 255, 0.0326)",
                                          "border-top: 1px solid rgba(255, 255, 255, 0.053)"])
        add(_sel(*STANDARD, ":disabled"), ["color: rgba(255, 255, 255, 0.3628)",
                                           "background: rgba(255, 255, 255, 0.0419)",
                                           "border: 1px solid rgba(255, 255, 255, 0.053)",
                                           "border-top: 1px solid rgba(255, 255, 255, 0.053)"])
        add(["#splitPushButton:pressed", "#splitToolButton:pressed"] + _sel([], ["SplitDropButton"], ":pressed"),
            ["border-top: 1px solid rgba(255, 255, 255, 0.08)"])
    if light:
        add(_accent(), ["color: white", "background-color: --ThemeColorPrimary",
                        "border: 1px solid --ThemeColorLight1", "border-bottom: 1px solid --ThemeColorDark1",
                        "border-radius: 5px", "outline: none"])
        add(_accent(":hover"), ["background-color: --ThemeColorLight1", "border: 1px solid --ThemeColorLight2",
                                "border-bottom: 1px solid --ThemeColorDark1"])
        add(_accent(":pressed"), ["color: rgba(255, 255, 255, 0.63)", "background-color: --ThemeColorLight3",
                                  "border: 1px solid --ThemeColorLight3"])
        add(_accent(":disabled"), ["color: rgba(255, 255, 255, 0.9)", "background-color: rgb(205, 205, 205)",
                                   "border: 1px solid rgb(205, 205, 205)"])
    else:
        add(_accent(), ["color: black", "background-color: --ThemeColorPrimary",
                        "border: 1px solid --ThemeColorLight1", "border-bottom: 1px solid --ThemeColorLight2",
                        "border-radius: 5px", "outline: none"])
        add(_accent(":hover"), ["background-color: --ThemeColorDark1", "border: 1px solid --ThemeColorLight1",
                                "border-bottom: 1px solid --ThemeColorLight2"])
        add(_accent(":pressed"), ["color: rgba(0, 0, 0, 0.63)", "background-color: --ThemeColorDark2",
                                  "border: 1px solid --ThemeColorDark2"])
        add(_accent(":disabled"), ["color: rgba(255, 255, 255, 0.43)", "background-color: rgb(52, 52, 52)",
                                   "border: 1px solid rgb(52, 52, 52)"])
    add(_sel([], ["SplitDropButton", "PrimarySplitDropButton"]),
        ["border-left: none", "border-top-left-radius: 0", "border-bottom-left-radius: 0"])
    split = ["#splitPushButton", "#splitToolButton", "#primarySplitPushButton", "#primarySplitToolButton"]
    primary_split = ["#primarySplitPushButton", "#primarySplitToolButton"]
    if light:
        add(split, ["border-top-right-radius: 0", "border-bottom-right-radius: 0"])
        add(["#splitPushButton:pressed", "#splitToolButton:pressed"] + _sel([], ["SplitDropButton"], ":pressed"),
            ["border-bottom: 1px solid rgba(0, 0, 0, 0.183)"])
        add(_sel([], ["PrimarySplitDropButton"], ":pressed"), ["border-bottom: 1px solid --ThemeColorDark1"])
        add(primary_split, ["border-right: 1px solid --ThemeColorLight3"])
        add([s + ":pressed" for s in primary_split], ["border-bottom: 1px solid --ThemeColorDark1"])
        add(["#splitPushButton:disabled", "#splitToolButton:disabled"], ["border-right: 1px solid transparent"])
        add([s + ":disabled" for s in primary_split], ["border-right: 1px solid rgb(195, 195, 195)"])
    else:
        add(split, ["border-top-right-radius: 0", "border-bottom-right-radius: 0",
                    "border-right-color: rgba(255, 255, 255, 0.08)"])
        add(primary_split, ["border-right-color: --ThemeColorDark3"])
        add([s + ":pressed" for s in primary_split], ["border-right: 1px solid --ThemeColorLight2"])
        add([s + ":disabled" for s in primary_split], ["border-right: 1px solid rgb(70, 70, 70)"])
    top = "6px" if light else "5px"
    add(_sel(["HyperlinkButton"], []), ["padding: %s 12px 6px 12px" % top, "color: --ThemeColorPrimary",
                                        "border: none", "border-radius: 6px", "background-color: transparent"])
    add(_sel(["HyperlinkButton"], [], '[hasIcon="false"]'), ["padding: %s 12px 6px 12px" % top])
    add(_sel(["HyperlinkButton"], [], '[hasIcon="true"]'), ["padding: %s 12px 6px 36px" % top])
    if light:
        add(_sel(["HyperlinkButton"], [], ":hover"), ["color: --ThemeColorPrimary",
                                                       "background-color: rgba(0, 0, 0, 10)", "border: none"])
        add(_sel(["HyperlinkButton"], [], ":pressed"), ["color: --ThemeColorPrimary",
                                                         "background-color: rgba(0, 0, 0, 6)", "border: none"])
        add(_sel(["HyperlinkButton"], [], ":disabled"), ["color: rgba(0, 0, 0, 0.43)",
                                                          "background-color: transparent", "border: none"])
    else:
        add(_sel(["HyperlinkButton"], [], ":hover"), ["color: --ThemeColorPrimary",
                                                       "background-color: rgba(255, 255, 255, 10)", "border: none"])
        add(_sel(["HyperlinkButton"], [], ":pressed"), ["color: --ThemeColorDark1",
                                                         "background-color: rgba(255, 255, 255, 7)", "border: none"])
        add(_sel(["HyperlinkButton"], [], ":disabled"), ["color: rgba(255, 255, 255, 0.43)",
                                                          "background-color: transparent", "border: none"])
    add(_sel(*TRANSPARENT), ["background-color: transparent", "border: none",
                             "border-radius: %s" % ("5px" if light else "4px"), "margin: 0"])
    add(_sel(*TRANSPARENT, ":hover"),
        ["background-color: %s" % ("rgba(0, 0, 0, 9)" if light else "rgba(255, 255, 255, 9)"), "border: none"])
    add(_sel(*TRANSPARENT, ":pressed"),
        ["background-color: %s" % ("rgba(0, 0, 0, 6)" if light else "rgba(255, 255, 255, 6)"), "border: none"])
    add(_sel(*TRANSPARENT, ":disabled"),
        ["color: %s" % ("rgba(0, 0, 0, 0.36)" if light else "rgba(255, 255, 255, 0.3628)"),
         "background-color: transparent", "border: none"])
    pill = []
    for suffix in ["", ":hover", ":pressed", ":disabled", ":checked", ":checked:hover", ":checked:pressed",
                   ":disabled:checked"]:
        pill += _sel(["PillPushButton"], ["PillToolButton"], suffix)
    add(pill, ["background-color: transparent", "border: none"])
    rules.extend(_radio(theme))
    add(_sel([], ["FolderRemoveButton"]), ["min-width: 37px", "max-width: 37px", "min-height: 27px",
                                           "max-height: 27px", "padding: 0"])
    rules.append("/* Round buttons and chips keep more room at their rounded ends; a chip, room for its close "
                 "button. */\n")
    add(_sel(["RoundPushButton"], [], '[hasIcon="false"]'), ["padding: 5px 14px 6px 14px"])
    add(_sel(["RoundPushButton"], [], '[hasIcon="true"]'), ["padding: 5px 14px 6px 36px"])
    add(_sel(["Chip"], [], '[hasIcon="false"]'), ["padding: 5px 34px 6px 14px"])
    add(_sel(["Chip"], [], '[hasIcon="true"]'), ["padding: 5px 34px 6px 36px"])
    return "\n".join(rules)


# Sheets written by a function of the theme instead of a template.
# The pivot sheet: its own shades (not the shared colour set), and a margin rule and a hover
# rule that only the light file has.
PIVOT = """QWidget[sqw="Pivot"], QWidget[sqw="BreadcrumbBar"] {
    border: none;
    background-color: transparent;
}

QPushButton[sqw="PivotItem"] {
    padding: 10px 12px;
    color: $text;
    background-color: transparent;
    border: none;
    outline: none;$margin
}

QPushButton[sqw="PivotItem"]:checked {
    background-color: transparent;
    border: none;
}

QPushButton[sqw="PivotItem"][isSelected=true]:hover { color: rgba($c, $c, $c, 0.63); }
QPushButton[sqw="PivotItem"][isSelected=true]:pressed { color: rgba($c, $c, $c, 0.53); }
QPushButton[sqw="PivotItem"][isSelected=false]:pressed { color: rgba($c, $c, $c, 0.75); }

QPushButton[sqw="PivotItem"][hasIcon=false] { padding-left: 12px; padding-right: 12px; }
QPushButton[sqw="PivotItem"][hasIcon=true] { padding-left: 36px; padding-right: 12px; }

QWidget[sqw="SegmentedWidget"], QWidget[sqw="SegmentedToolWidget"] {
    background-color: $seg_bg;
    border: 1px solid $seg_border;
    border-radius: 6px;
}

QPushButton[sqw="SegmentedItem"], QPushButton[sqw="SegmentedToolItem"] {
    color: $text;
    font-size: 14px;
    padding-left: 12px;
    padding-right: 12px;
}

QPushButton[sqw="SegmentedToolItem"] {
    padding: 5px 9px 6px 8px;
}

QPushButton[sqw="SegmentedItem"][isSelected=false], QPushButton[sqw="SegmentedToolItem"][isSelected=false] {
    padding-top: 3px;
    padding-bottom: 3px;
    background-color: transparent;
    border: none;
    border-radius: 6px;
    margin: 3px 0px;
}

QPushButton[sqw="SegmentedItem"][isSelected=false]:hover,
QPushButton[sqw="SegmentedToolItem"][isSelected=false]:hover {
    background-color: rgba($c, $c, $c, 9);
}

QPushButton[sqw="SegmentedItem"][isSelected=false]:pressed,
QPushButton[sqw="SegmentedToolItem"][isSelected=false]:pressed {
    background-color: rgba($c, $c, $c, 6);
}

QPushButton[sqw="SegmentedItem"][isSelected=true], QPushButton[sqw="SegmentedToolItem"][isSelected=true] {
    padding-top: 6px;
    padding-bottom: 6px;
    margin: 0px;
    color: $text;
    background-color: transparent;
    border: none;
}

QPushButton[sqw="SegmentedItem"]:checked, QPushButton[sqw="SegmentedItem"]:checked:hover,
QPushButton[sqw="SegmentedItem"]:checked:pressed, QPushButton[sqw="SegmentedToolItem"]:checked,
QPushButton[sqw="SegmentedToolItem"]:checked:hover, QPushButton[sqw="SegmentedToolItem"]:checked:pressed {
    background-color: transparent;
    border: none;
}
$extra"""

PIVOT_VALUES = {
    "light": dict(text="black", c="0", seg_bg="rgba(0, 0, 0, 0.0241)", seg_border="rgba(0, 0, 0, 0.0578)",
                  margin="\n    margin: 0px;",
                  extra="""
QPushButton[sqw="SegmentedItem"][isSelected=true]:hover, QPushButton[sqw="SegmentedItem"][isSelected=true]:pressed {
    color: black;
    background-color: transparent;
}
"""),
    "dark": dict(text="white", c="255", seg_bg="rgba(0, 0, 0, 0.1)", seg_border="rgba(255, 255, 255, 0.08)",
                 margin="\n", extra=""),
}


def pivot_sheet(theme):
    return Template(PIVOT).substitute(PIVOT_VALUES[theme])


PER_THEME = {"button": button_sheet, "pivot": pivot_sheet}


def main():
    assert sorted(NAMES) == sorted(SHEETS), set(NAMES) ^ set(SHEETS)
    assert not set(NAMES) & set(HAND_WRITTEN)
    for theme, colours in THEMES.items():
        values = dict(colours, **STATUS[theme])
        folder = os.path.join(ROOT, theme)
        os.makedirs(folder, exist_ok=True)
        for name in NAMES:
            if name in PER_THEME:
                text = PER_THEME[name](theme)
            elif name in SAME_IN_BOTH:
                text = SHEETS[name]
            else:
                text = Template(SHEETS[name]).substitute(values)
            assert "$" not in text, name
            with open(os.path.join(folder, name + ".qss"), "w", encoding="utf-8", newline="\n") as f:
                f.write(text)


if __name__ == "__main__":
    main()
