/*
 * Builds a titled message box whose frame takes a preferred size but never outgrows the dialog
 * around it. The constructor sets up title, buttons and margins. setContentSize, resizeEvent and
 * showEvent then all end in fitContent, which recomputes the frame from m_contentSize and the
 * dialog's current size. The wish itself is not overwritten by that clamping, so a frame squeezed
 * by a small window grows back when the window does.
 */
#include "gui/appdialog.h"

#include "gui/dialoghelpers.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace vtl {

namespace {

constexpr int kMaskMargin = 24;

} // namespace

AppDialog::AppDialog(const QString &title, QWidget *parent)
    : SableQt::MessageBoxBase(parent)
{
    setWindowTitle(title);
    auto *titleLabel = new SableQt::SubtitleLabel(widget());
    titleLabel->setText(title);
    // A title holding characters such as "<b>" is shown as typed instead of being read as markup.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true);
    viewLayout()->addWidget(titleLabel);

    yesButton()->setObjectName(QStringLiteral("appDialogAccept"));
    yesButton()->setText(QCoreApplication::translate("vtl", "确定"));
    yesButton()->setDefault(true);
    // A kit push button in the Cancel slot: the dialog sheet styles only the kit's own
    // "cancelButton", so a renamed plain button would lose its look. The slot keeps the
    // kit's cancel action, which ignores clicks during the fade-out (no double reject).
    auto *cancel = new SableQt::PushButton(QCoreApplication::translate("vtl", "取消"));
    cancel->setObjectName(QStringLiteral("appDialogCancel"));
    cancel->setAttribute(Qt::WA_LayoutUsesWidgetRect);
    cancel->setAttribute(Qt::WA_MacShowFocusRect, false);
    replaceCancelButton(cancel);

    hBoxLayout()->setContentsMargins(kMaskMargin, kMaskMargin, kMaskMargin, kMaskMargin);
    // With the default constraint the layout would impose its contents' minimum on the dialog. The
    // fixed-size frame would then hold the dialog open, while fitContent needs the dialog free to
    // shrink first.
    hBoxLayout()->setSizeConstraint(QLayout::SetNoConstraint);
}

AppDialog::~AppDialog() = default;

void AppDialog::setContentSize(const QSize &size)
{
    m_contentSize = size;
    fitContent();
}

void AppDialog::setAcceptCheck(std::function<bool()> check)
{
    m_acceptCheck = std::move(check);
}

bool AppDialog::validate()
{
    // Without a check the dialog accepts.
    return !m_acceptCheck || m_acceptCheck();
}

void AppDialog::fitContent()
{
    const QMargins m = hBoxLayout()->contentsMargins();
    // A dialog 500 wide with margins of 24 leaves 452, so a preferred 640 becomes 452. One 40 wide
    // would give -8, which is raised to 1.
    const int availableWidth = qMax(1, width() - m.left() - m.right());
    const int availableHeight = qMax(1, height() - m.top() - m.bottom());
    widget()->setFixedSize(qMin(m_contentSize.width(), availableWidth), qMin(m_contentSize.height(), availableHeight));
}

void AppDialog::open()
{
    // Clears the answer of an earlier showing, so a reopened dialog does not still report it.
    setResult(0);
    show();
}

void AppDialog::resizeEvent(QResizeEvent *event)
{
    SableQt::MessageBoxBase::resizeEvent(event);
    fitContent();
}

void AppDialog::showEvent(QShowEvent *event)
{
    // Without a parent the dialog takes its size from the content: 640 x 480 plus a margin on both
    // sides gives 688 x 528, cut to the usable screen area.
    if (!parentWidget()) {
        QSize size = m_contentSize + QSize(2 * kMaskMargin, 2 * kMaskMargin);
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            size = size.boundedTo(screen->availableGeometry().size());
        resize(size);
    }
    SableQt::MessageBoxBase::showEvent(event);
    fitContent();
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        activateWindowSafely(window());
}

} // namespace vtl
