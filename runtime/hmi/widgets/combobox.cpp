/*
 * Offers one choice out of a list as a drop-down, a segmented row or a group of radio buttons.
 * buildSelector makes the control and swaps it into the layout, applyIndex shows an index set by
 * the program, and selectIndex takes a change made in the control and sends its command, with a
 * confirmation first if the properties ask for one. They share m_currentIndex, the committed
 * choice, with -1 for none; a send that fails falls back to the choice before it.
 */
#include "runtime/hmi/widgets/combobox.h"

#include "core/binding/valueconversion.h"
#include "core/project/valuemaps.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/navigation/pivot.h"
#include "kit/components/scroll/scrollarea.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgets/inputcommand.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QScrollBar>
#include <QSignalBlocker>

namespace vtl {

namespace {

// Compared literally with the selectionStyle property, so these are stored values and must not be
// translated.
const QString kDropDown = QStringLiteral("下拉框");
const QString kSegments = QStringLiteral("分段");
const QString kRadio = QStringLiteral("单选组");

} // namespace

ComboBoxWidget::ComboBoxWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // An empty drop-down stands in until the first properties arrive, so the layout has a selector
    // to replace from the start.
    buildSelector(kDropDown, {});
}

// Selects nothing itself: a caller that wants a choice shown has to call applyIndex afterwards.
void ComboBoxWidget::buildSelector(const QString &style, const QList<ComboOption> &options)
{
    // After this, only the pointers of the new style get set; the other methods tell the style by
    // which one is not null.
    m_scrollArea = nullptr;
    m_comboBox = nullptr;
    m_segments = nullptr;
    m_buttonGroup = nullptr;
    m_style = style;
    // applyIndex passes m_style and m_options themselves, which makes these self-assignments;
    // QString and QList allow that.
    m_options = options;

    QWidget *created = nullptr;
    if (style == kSegments || style == kRadio) {
        m_scrollArea = new SableQt::SingleDirectionScrollArea(Qt::Horizontal, this);
        m_scrollArea->setObjectName(QStringLiteral("hmiOptionScroll"));
        m_scrollArea->enableTransparentBackground();
        m_scrollArea->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Ignored policies keep a long row of options from forcing the widget wider; the row
        // scrolls instead.
        m_scrollArea->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        if (style == kSegments) {
            m_segments = new SableQt::SegmentedWidget(m_scrollArea);
            m_segments->setObjectName(QStringLiteral("hmiOptionSegments"));
            // The item key is the option's index as text, which the handler below turns back into
            // a number. Two options with the same label therefore stay distinct.
            for (int i = 0; i < options.size(); ++i)
                m_segments->addItem(QString::number(i), options.at(i).label);
            m_segments->ensurePolished();
            m_segments->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
            // Connected after the items are added, so signals from filling the row do not reach
            // selectIndex.
            connect(m_segments, &SableQt::Pivot::currentItemChanged, this,
                    [this](const QString &key) { selectIndex(key.toInt()); });
            m_scrollArea->setWidget(m_segments);
        } else {
            auto *row = new QWidget(m_scrollArea);
            row->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
            auto *rowLayout = new QHBoxLayout(row);
            // Keeps the row at least as wide as its buttons need, so that they scroll rather than
            // get squeezed.
            rowLayout->setSizeConstraint(QLayout::SetMinimumSize);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->setSpacing(12);
            m_buttonGroup = new QButtonGroup(row);
            m_buttonGroup->setObjectName(QStringLiteral("hmiOptionGroup"));
            m_buttonGroup->setExclusive(true);
            for (int i = 0; i < options.size(); ++i) {
                auto *radio = new SableQt::RadioButton(row);
                radio->setText(options.at(i).label);
                radio->setObjectName(QStringLiteral("hmiOption%1").arg(i));
                radio->ensurePolished();
                radio->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
                // The button id equals the option index, which idToggled, applyIndex and
                // ensureCurrentVisible rely on.
                m_buttonGroup->addButton(radio, i);
                rowLayout->addWidget(radio);
            }
            rowLayout->addStretch(1);
            // A change toggles two buttons, the old one off and the new one on; only the one
            // switched on is a choice.
            connect(m_buttonGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
                if (checked)
                    selectIndex(id);
            });
            m_scrollArea->setWidget(row);
        }
        created = m_scrollArea;
        // Queued, so the scrolling runs after the layout pass that changed the range, when the
        // items have their new positions.
        connect(m_scrollArea->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
                &ComboBoxWidget::ensureCurrentVisible, Qt::QueuedConnection);
    } else {
        m_comboBox = new SableQt::ComboBox(this);
        m_comboBox->setObjectName(QStringLiteral("hmiOptionCombo"));
        for (const ComboOption &option : options)
            m_comboBox->addItem(option.label);
        connect(m_comboBox, &SableQt::ComboBox::currentIndexChanged, this, &ComboBoxWidget::selectIndex);
        created = m_comboBox;
    }

    if (m_selector) {
        // replaceWidget hands back the layout item of the old selector, which the caller must
        // delete; the widget itself is not deleted with it.
        if (QLayoutItem *item = layout()->replaceWidget(m_selector, created, Qt::FindChildrenRecursively))
            delete item;
        // Deferred: the old selector may be the sender of the signal that led here.
        m_selector->hide();
        m_selector->deleteLater();
    } else {
        layout()->addWidget(created);
    }
    m_selector = created;
    m_selector->show();
}

void ComboBoxWidget::applyProperties()
{
    const QList<ComboOption> options = CommandEncoder::comboOptions(
        property(QStringLiteral("options")).toArray(), stringProperty(QStringLiteral("enumTable")), valueMaps());
    const QString selection = stringProperty(QStringLiteral("selectionStyle"));
    const QString style = (selection == kSegments || selection == kRadio) ? selection : kDropDown;
    const int p = intProperty(QStringLiteral("currentIndex"));
    // Taken before buildSelector overwrites m_options.
    const bool optionsChanged = options != m_options;

    int index = p;
    bool fromProperty = true;
    // While attached, applying properties again keeps the live choice if neither currentIndex nor
    // the options changed. With currentIndex 0 and option 2 chosen, an edit of some other property
    // leaves 2 selected.
    if (isAttached() && m_applied && p == m_lastIndexProperty && !optionsChanged) {
        index = m_currentIndex;
        fromProperty = false;
    }
    // A property index outside the list becomes 0, or -1 without options: 5 with three options
    // gives 0. A kept -1 passes through, because no choice is a valid live state.
    if (index >= options.size() || (fromProperty && index < 0))
        index = options.isEmpty() ? -1 : 0;
    if (style != m_style || optionsChanged)
        buildSelector(style, options);
    // Stores the raw property, not the corrected index; otherwise a 5 corrected to 0 would look
    // like a new value at each call.
    m_lastIndexProperty = p;
    m_applied = true;
    applyIndex(index);
}

void ComboBoxWidget::applyIndex(int index)
{
    // Set before the control moves: a change signal that still gets through finds its index
    // already current in selectIndex and stops there without sending.
    m_currentIndex = index;
    if (m_comboBox) {
        const QSignalBlocker blocker(m_comboBox);
        m_comboBox->setCurrentIndex(index);
    } else if (m_segments) {
        if (index >= 0) {
            const QSignalBlocker blocker(m_segments);
            m_segments->setCurrentItem(QString::number(index));
        } else if (!m_segments->currentItem().isEmpty()) {
            // A segmented row cannot show no choice: a fresh row can.
            buildSelector(m_style, m_options);
        }
    } else if (m_buttonGroup) {
        // An exclusive group does not let its checked button be unchecked, so index -1 could not
        // clear the row.
        m_buttonGroup->setExclusive(false);
        for (QAbstractButton *button : m_buttonGroup->buttons()) {
            const QSignalBlocker blocker(button);
            button->setChecked(m_buttonGroup->id(button) == index);
        }
        m_buttonGroup->setExclusive(true);
    }
    ensureCurrentVisible();
}

void ComboBoxWidget::ensureCurrentVisible()
{
    if (!m_scrollArea || m_currentIndex < 0)
        return;
    QWidget *item = nullptr;
    if (m_segments)
        item = m_segments->item(QString::number(m_currentIndex));
    else if (m_buttonGroup)
        item = m_buttonGroup->button(m_currentIndex);
    if (!item)
        return;
    m_scrollArea->ensureWidgetVisible(item, 8, 0);
    // An item that does not fit with its 8 pixel margins is aligned at its left edge, so the start
    // of the label shows: 120 wide in a viewport of 130 counts as too wide, since 130 is less than
    // 136.
    if (m_scrollArea->viewport()->width() < item->width() + 16)
        m_scrollArea->horizontalScrollBar()->setValue(item->x());
}

CommandResult ComboBoxWidget::optionCommand(int index) const
{
    // value() gives a default option for an index out of range instead of failing.
    const ComboOption option = m_options.value(index);
    const QJsonObject templates = projectJson();
    return encodeWithWritePoint(*this, [option, templates](const QJsonObject &props) {
        return CommandEncoder::encodeText(props, option, templates);
    });
}

void ComboBoxWidget::selectIndex(int index)
{
    if (index < 0) {
        m_currentIndex = -1;
        return;
    }
    // Choosing the current option again sends nothing.
    if (index >= m_options.size() || index == m_currentIndex)
        return;
    // Without a send, as when detached, the choice is still taken over, but only locally.
    const bool sends = isAttached() && userEditSends(*this);
    const CommandResult result = sends ? optionCommand(index) : CommandResult();
    const int old = m_currentIndex;
    if (sends && boolProperty(QStringLiteral("confirmBeforeSend"))) {
        if (m_segments && old < 0) {
            // Rebuilding inside the segments' own signal would delete the sender.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // A value that arrived before this queued call runs has set an index, and it
                    // is kept.
                    if (m_currentIndex < 0)
                        applyIndex(-1);
                },
                Qt::QueuedConnection);
        } else {
            applyIndex(old);
        }
        // The control is back on the old choice by now or through the queued call; the callback
        // moves it to the new one only if no other value has changed it meanwhile.
        requestSend(result, [this, old, index] {
            if (m_currentIndex == old)
                applyIndex(index);
        });
        return;
    }
    // The control already shows this index, since its own signal led here, so only the member
    // follows.
    m_currentIndex = index;
    ensureCurrentVisible();
    if (!sends)
        return;
    if (result.nothingToSend()) {
        requestSend(result);
        return;
    }
    // A refused or failed send leaves the choice that was committed before.
    if (!sendAndTell(this, result) && m_currentIndex == index)
        applyIndex(old);
}

void ComboBoxWidget::setValue(const QVariant &value, const BindingSpec &)
{
    // Without an enum table the value is itself an option index: with three options, 2 selects the
    // last and 7 shows no choice. A value that gives no integer leaves the choice alone.
    if (stringProperty(QStringLiteral("enumTable")).isEmpty()) {
        const std::optional<int> n = variantToInt32(value);
        if (!n)
            return;
        applyIndex(*n >= 0 && *n < m_options.size() ? *n : -1);
        return;
    }
    // With a table, value and options are compared in the same key form; the first match wins, and
    // a value without a match shows no choice.
    const QString key = valueKeyText(value);
    int found = -1;
    for (int i = 0; i < m_options.size(); ++i) {
        if (valueKeyText(QVariant(m_options.at(i).value)) == key) {
            found = i;
            break;
        }
    }
    applyIndex(found);
}

void ComboBoxWidget::applyDataState(HmiWidget::DataState state)
{
    // Only a choice looked up through the table is cleared here; one set by plain index stays
    // visible.
    if ((state == DataState::Waiting || state == DataState::NotCurrent)
        && !stringProperty(QStringLiteral("enumTable")).isEmpty())
        applyIndex(-1);
}

std::optional<QVariant> ComboBoxWidget::inputValue() const
{
    if (m_currentIndex < 0 || m_currentIndex >= m_options.size())
        return std::nullopt;
    const ComboOption &option = m_options.at(m_currentIndex);
    // An option without a value of its own is represented by its label.
    return QVariant(option.value.isEmpty() ? option.label : option.value);
}

} // namespace vtl
