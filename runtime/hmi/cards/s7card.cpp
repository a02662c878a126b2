/*
 * Lets an operator view, change and try the settings of one S7 connection that a shared client
 * runs. The card holds no connection itself: it hands its settings to the runtime's S7Client under
 * its widget id, and the client answers through status and error signals that the card filters by
 * that id. The flag m_active records that a connection is wanted, not that it exists;
 * updateControls derives the input locking and the button caption from it. Changes to the flag are
 * therefore followed by updateControls.
 */
#include "runtime/hmi/cards/s7card.h"

#include "comm/s7/s7client.h"
#include "core/catalog/widgetmeta.h"
#include "core/s7/s7settings.h"
#include "gui/elidedwidgets.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgetregistry.h"
#include "runtime/hmi/widgets/ledtheme.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QPainter>

namespace vtl {

namespace {

// The context is that of the base class, not of this card, so translations have to be filed under
// vtl::HmiWidget.
QString s7Tr(const char *text)
{
    return QCoreApplication::translate("vtl::HmiWidget", text);
}

constexpr int kNoticeWindowMs = 4000;
// A width of 759 gives the stacked arrangement, 760 already the wide one.
constexpr int kWideLayoutWidth = 760;

} // namespace

S7ConfigCardWidget::S7ConfigCardWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    m_title = new SableQt::StrongBodyLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_host = new SableQt::LineEdit(this);
    m_host->setObjectName(QStringLiteral("s7Host"));
    m_port = new SableQt::SpinBox(this);
    m_port->setRange(1, 65535);
    m_port->setObjectName(QStringLiteral("s7Port"));
    m_rack = new SableQt::SpinBox(this);
    m_rack->setRange(0, 7);
    m_slot = new SableQt::SpinBox(this);
    m_slot->setRange(0, 31);
    m_type = new ElidedComboBox(this);
    // The order matters: connectionType is the index plus one, so PG is 1, OP is 2 and S7 Basic is
    // 3.
    m_type->addItems({s7Tr("PG"), s7Tr("OP"), s7Tr("S7 Basic")});
    // Kept in the same order as inputs(), because relayoutForWidth pairs captions and inputs by
    // index.
    for (const char *caption : {"地址", "端口", "机架", "插槽", "连接类型"})
        m_captions.append(new SableQt::CaptionLabel(s7Tr(caption), this));

    m_status = new ElidedLabel(this);
    m_status->setText(s7Tr("S7 未连接"));
    m_status->setObjectName(QStringLiteral("s7Status"));
    // With the Ignored policy a long status text cannot widen its grid column; the label takes
    // whatever width is left.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setHintToolTip(m_status, QString());

    m_button = new SableQt::PrimaryPushButton(s7Tr("连接"), this);
    m_button->setMinimumWidth(96);
    m_button->setObjectName(QStringLiteral("s7ConnectButton"));
    connect(m_button, &QAbstractButton::clicked, this, [this] { toggleConnection(); });

    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(12, 8, 12, 8);
    m_grid->setSpacing(4);
    // Keeps the layout from imposing its own minimum size on the card.
    m_grid->setSizeConstraint(QLayout::SetNoConstraint);

    connectThemeAndAccentRepaint(this);
    updateControls();
    refitCardHeight(this);
}

SableQt::CaptionLabel *S7ConfigCardWidget::statusLabel() const
{
    return m_status;
}

// Called here while this class's overrides are still in effect; in the base destructor
// onRuntimeDetached would no longer resolve to this class.
S7ConfigCardWidget::~S7ConfigCardWidget()
{
    detachRuntime();
}

// The order is part of the contract: the wide arrangement uses the position as the column and as
// the index of the caption.
QList<QWidget *> S7ConfigCardWidget::inputs() const
{
    return {m_host, m_port, m_rack, m_slot, m_type};
}

void S7ConfigCardWidget::applyProperties()
{
    m_title->setText(shownStringProperty(QStringLiteral("title")));
    m_host->setText(stringProperty(QStringLiteral("host")));
    m_port->setValue(intProperty(QStringLiteral("port")));
    m_rack->setValue(intProperty(QStringLiteral("rack")));
    m_slot->setValue(intProperty(QStringLiteral("slot")));
    // The stored type counts from 1 and the combo from 0, so 2 selects index 1, OP. A stored 0
    // gives -1, which is why the index passes through clampIndex.
    m_type->setCurrentIndex(clampIndex(intProperty(QStringLiteral("connectionType")) - 1, m_type->count()));
    updateControls();
}

// Rearranges the same widgets for the given width; none are created or destroyed.
void S7ConfigCardWidget::relayoutForWidth(int width)
{
    // Deleting a layout item frees only the grid's entry; the widget stays a child of the card and
    // is added again below.
    while (QLayoutItem *item = m_grid->takeAt(0))
        delete item;
    // Stretches outlive the removed items, so those of the previous arrangement must be reset. Six
    // covers columns 0 to 5 of the wide form and rows 0 to 5 of the narrow one.
    for (int i = 0; i < 6; ++i) {
        m_grid->setColumnStretch(i, 0);
        m_grid->setRowStretch(i, 0);
    }
    if (width < kWideLayoutWidth) {
        m_grid->addWidget(m_title, 0, 0, 1, 4);
        m_grid->addWidget(m_captions[0], 1, 0);
        m_grid->addWidget(m_host, 1, 1, 1, 3);
        m_grid->addWidget(m_captions[1], 2, 0);
        m_grid->addWidget(m_port, 2, 1);
        m_grid->addWidget(m_captions[4], 2, 2);
        m_grid->addWidget(m_type, 2, 3);
        m_grid->addWidget(m_captions[2], 3, 0);
        m_grid->addWidget(m_rack, 3, 1);
        m_grid->addWidget(m_captions[3], 3, 2);
        m_grid->addWidget(m_slot, 3, 3);
        m_grid->addWidget(m_status, 4, 0, 1, 3);
        m_grid->addWidget(m_button, 4, 3);
        m_grid->setColumnStretch(1, 1);
        m_grid->setColumnStretch(3, 1);
        // Row 5 is empty and takes the spare height, which keeps the rows above together at the
        // top. Row 3 does the same in the wide form.
        m_grid->setRowStretch(5, 1);
    } else {
        m_grid->addWidget(m_title, 0, 0, 1, 2);
        m_grid->addWidget(m_status, 0, 2, 1, 4);
        // Five inputs fill columns 0 to 4, each below its caption, which leaves column 5 for the
        // button.
        const QList<QWidget *> row = inputs();
        for (int i = 0; i < row.size(); ++i) {
            m_grid->addWidget(m_captions[i], 1, i);
            m_grid->addWidget(row[i], 2, i);
        }
        m_grid->addWidget(m_button, 2, 5);
        m_grid->setColumnStretch(0, 1);
        m_grid->setRowStretch(3, 1);
    }
}

// Registers the card with the client if its stored settings are valid. Without a client no signals
// are connected and the controls stay as they are.
void S7ConfigCardWidget::onRuntimeAttached()
{
    RuntimeContext *context = runtime();
    S7Client *client = context ? context->s7Client() : nullptr;
    if (!client)
        return;
    trackConnection(connect(client, &S7Client::statusChanged, this, &S7ConfigCardWidget::onStatusChanged));
    trackConnection(connect(client, &S7Client::errorOccurred, this, &S7ConfigCardWidget::onErrorOccurred));

    QString error;
    if (s7SettingsFromCard(properties(), &error)) {
        // Set before connectCard, so that a failure signalled during that call can clear the flag
        // without it being overwritten afterwards.
        m_active = boolProperty(QStringLiteral("autoConnect"));
        client->connectCard(widgetId(), properties());
    } else {
        // Cleared here because reportFailure leaves the flag alone when autoReconnect is on.
        m_active = false;
        reportFailure(error);
    }
    updateControls();
}

void S7ConfigCardWidget::onRuntimeDetached()
{
    m_detaching = true;
    if (RuntimeContext *context = runtime()) {
        if (S7Client *client = context->s7Client())
            client->removeCard(widgetId());
    }
    // Cleared after removeCard, so it ends false whatever that call set off.
    m_active = false;
    updateControls();
    m_detaching = false;
}

// Decides by m_active, so a click while the client is still trying to connect stops the attempt.
void S7ConfigCardWidget::toggleConnection()
{
    if (!isLive())
        return;
    S7Client *client = runtime()->s7Client();
    if (!client)
        return;
    const QString id = widgetId();
    if (m_active) {
        // Cleared before the call, so a status signal sent during it already draws the controls as
        // stopped.
        m_active = false;
        client->disconnectCard(id);
        updateControls();
        return;
    }

    // The typed values hold for this connection only; the project keeps its own.
    QJsonObject edited = meta()->defaultProperties();
    // Later inserts replace earlier ones: type defaults first, then the card's own properties,
    // then the typed values. A port typed by the operator thus wins over both others.
    for (auto it = properties().constBegin(); it != properties().constEnd(); ++it)
        edited.insert(it.key(), it.value());
    edited.insert(QStringLiteral("host"), m_host->text());
    edited.insert(QStringLiteral("port"), m_port->value());
    edited.insert(QStringLiteral("rack"), m_rack->value());
    edited.insert(QStringLiteral("slot"), m_slot->value());
    edited.insert(QStringLiteral("connectionType"), m_type->currentIndex() + 1);
    edited.insert(QStringLiteral("autoConnect"), false);

    QString error;
    // Checked before the client hears of the values. On a refusal m_active is still false, so the
    // inputs stay open for correction.
    if (!s7SettingsFromCard(edited, &error)) {
        reportFailure(error);
        return;
    }
    client->connectCard(id, edited);
    // Set between the two calls: a failure reported from within startCard can then still reset it.
    m_active = true;
    client->startCard(id);
    updateControls();
}

// The client signals for every card it serves, so other ids are ignored.
void S7ConfigCardWidget::onStatusChanged(const QString &id, bool connected, const QString &text)
{
    if (id != widgetId())
        return;
    m_status->setTextAndToolTip(text, QString());
    updateControls();
    // A successful connection ends the notice window, so the same error text can be announced
    // again at once if the link then fails.
    if (connected)
        m_notice.timer.invalidate();
}

void S7ConfigCardWidget::onErrorOccurred(const QString &id, const QString &message)
{
    if (id != widgetId())
        return;
    reportFailure(message);
}

// With autoReconnect the card stays active, so its inputs remain locked and the button still
// offers to disconnect. Otherwise it falls back to idle. The label shows a short text and the
// tooltip carries the full message.
void S7ConfigCardWidget::reportFailure(const QString &message)
{
    if (!boolProperty(QStringLiteral("autoReconnect"))) {
        m_active = false;
        updateControls();
    }
    m_status->setTextAndToolTip(s7Tr("连接失败"), message);
    // isLive comes first: it guards the use of runtime() below, and a failure on a card that is
    // not live does not use up the notice window.
    if (!isLive() || !allowRepeatedNotice(m_notice, message, kNoticeWindowMs))
        return;
    Q_EMIT runtime()->notificationRequested(shownStringProperty(QStringLiteral("title")), message,
                                            QStringLiteral("错误"), kNoticeWindowMs);
}

void S7ConfigCardWidget::updateControls()
{
    for (QWidget *input : inputs())
        input->setEnabled(!m_active);
    m_button->setText(m_active ? s7Tr("断开") : s7Tr("连接"));
    m_button->setEnabled(isLive());
}

// The card's arrangement depends on its width, so the height has to be fitted anew after a resize.
void S7ConfigCardWidget::resizeEvent(QResizeEvent *event)
{
    HmiWidget::resizeEvent(event);
    refitCardHeight(this);
}

void S7ConfigCardWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDarkTheme()) {
        painter.setPen(QColor(255, 255, 255, 20));
        painter.setBrush(QColor(255, 255, 255, 13));
    } else {
        painter.setPen(QColor(0, 0, 0, 18));
        painter.setBrush(QColor(255, 255, 255, 200));
    }
    // The half-pixel inset keeps the one-pixel outline inside the widget: at a width of 200 it
    // runs from 0.5 to 199.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

} // namespace vtl
