#include "window/VumoUpgradeWindow.h"
#include "window/VumoUpgradeWindow_p.h"

#include "VumoLog.h"
#include "wordings/VumoResourceNames.h"
#include "wordings/VumoWordings.h"

#include <vumo_upgrade/VumoIndicatorWrapper.h>
#include <vumo_upgrade/VumoMacUtils.h>
#include <vumo_upgrade/VumoThemer.h>
#include <vumo_upgrade/VumoTitleBar.h>
#include <vumo_upgrade/VumoToolButton.h>
#include <vumo_upgrade/VumoUrlForLog.h>
#include <vumo_upgrade/VumoWindowShadowEffect.h>

#include <QAbstractButton>
#include <QAction>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QOperatingSystemVersion>
#include <QProgressBar>
#include <QResizeEvent>
#include <QUrl>
#include <QVBoxLayout>

using Vumo::Upgrade::VumoIndicatorWrapper;
using Vumo::Upgrade::VumoToolButton;
using Vumo::Upgrade::urlForLog;
using Vumo::Upgrade::VumoWindow;

namespace {

const QSize kSurfaceSize(400, 310);
constexpr int kCloseSide = 30;
constexpr int kBannerHeight = 186;
constexpr int kTipHeight = 14;
constexpr int kFinishHeight = 13;
constexpr int kSideSpacing = 22;
const QSize kProgressSize(356, 4);
const QSize kButtonSize(96, 32);

const char *const kProgressStyle =
    "QProgressBar::chunk {background: qlineargradient(spread:pad, x1:0, y1:1, x2:1, y2:0, stop:0 #2953FF, "
    "stop:1 #427cfd);}";

// From macOS 10.15 the system frame stays, with its title bar hidden, so the window keeps the
// system's shadow and rounded corners. Other systems never draw a title bar into the window.
bool keepsSystemFrame()
{
#ifdef Q_OS_MACOS
    return QOperatingSystemVersion::current() >= QOperatingSystemVersion::MacOSCatalina;
#else
    return false;
#endif
}

// Only web pages are opened: the address arrives from outside, and the system's URL opener would
// also run other schemes' handlers or open local files.
bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

QLabel *makeTipLabel(Qt::Alignment alignment, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(alignment);
    label->setFixedHeight(kTipHeight);
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

VumoToolButton *makeActionButton(const QString &objectName, QWidget *parent)
{
    auto *button = new VumoToolButton(QString(), parent);
    button->setObjectName(objectName);
    button->setFixedSize(kButtonSize);
    button->setTextAlignment(Qt::AlignCenter);
    return button;
}

} // namespace

VumoUpgradeWindow::VumoUpgradeWindow(VumoWindow::Flags flags, QObject *parent)
    : VumoWindow(QStringLiteral("vumo_upgrade"), flags, parent, VumoWindow::KeepAspectRatio),
      d(new VumoUpgradeWindowPrivate)
{
    if (keepsSystemFrame()) {
        setWindowFlags(windowFlags() & ~Qt::FramelessWindowHint);
        Vumo::Upgrade::VumoMacUtils::hideMacTitlebar(this);
    } else {
        setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    }

    setFixedSize(kSurfaceSize);
    setDragable(true);
    setBoundingRect(QRect());
    if (titleBar())
        titleBar()->hide();

    d->closeContainer = new QWidget(this);
    d->closeContainer->setFixedSize(kCloseSide, kCloseSide);
    d->closeContainer->setObjectName(QStringLiteral("container_close"));
    d->closeContainer->setStyleSheet(QStringLiteral("background-color:transparent;border:none;"));
    auto *closeButton = new VumoToolButton(VumoResourceNames::small_close, d->closeContainer);
    closeButton->setFixedSize(kCloseSide, kCloseSide);
    closeButton->setObjectName(QStringLiteral("btn_close"));
    connect(closeButton, &QAbstractButton::clicked, this, &VumoUpgradeWindow::onCloseClicked);

    QWidget *central = centralWidget();
    auto *banner = new QLabel(central);
    banner->setPixmap(
        Vumo::Upgrade::VumoThemer::instance()->truncateIcon(VumoResourceNames::upgrading_bg, QIcon::Normal, 255));
    banner->setFixedHeight(kBannerHeight);

    auto *tipLine = new QWidget(central);
    tipLine->setObjectName(QStringLiteral("tip_container"));
    tipLine->setFixedHeight(kTipHeight);
    d->stepLabel = makeTipLabel(Qt::AlignLeft, tipLine);
    d->sizeLabel = makeTipLabel(Qt::AlignRight, tipLine);
    auto *tipLayout = new QHBoxLayout(tipLine);
    tipLayout->setContentsMargins(0, 0, 0, 0);
    tipLayout->setSpacing(0);
    tipLayout->addSpacing(kSideSpacing);
    tipLayout->addWidget(d->stepLabel);
    tipLayout->addStretch();
    tipLayout->addWidget(d->sizeLabel);
    tipLayout->addSpacing(kSideSpacing);

    d->finishLabel = new QLabel(central);
    d->finishLabel->setObjectName(QStringLiteral("tip_finish"));
    d->finishLabel->setAlignment(Qt::AlignCenter);
    d->finishLabel->setFixedHeight(kFinishHeight);

    d->progressBar = new QProgressBar(central);
    d->progressBar->setTextVisible(false);
    d->progressBar->setRange(0, 100);
    d->progressBar->setFixedSize(kProgressSize);
    d->progressBar->setStyleSheet(QString::fromLatin1(kProgressStyle));
    auto *progressLayout = new QHBoxLayout;
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(0);
    progressLayout->addSpacing(kSideSpacing);
    progressLayout->addWidget(d->progressBar);
    progressLayout->addSpacing(kSideSpacing);
    connect(d->progressBar, &QProgressBar::valueChanged, this, [this](int value) {
        if (value != 100 || d->processStep != InstallStep)
            return;
        d->stepLabel->clear();
        d->sizeLabel->clear();
        d->finishLabel->setText(VumoWordings::m_upgrade_install_finished_p);
        d->cancelButton->hide();
        d->finishButton->show();
    });

    d->cancelButton = makeActionButton(QStringLiteral("cancel_upgrade"), central);
    d->finishButton = makeActionButton(QStringLiteral("upgrade_finish"), central);
    d->finishButton->hide();
    auto *buttonLayout = new QHBoxLayout;
    buttonLayout->setSpacing(0);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->addWidget(d->finishButton);
    buttonLayout->addWidget(d->cancelButton);

    d->shadowMargin = Vumo::Upgrade::VumoWindowShadowEffect::toLimitedBlurRadius(16, false);
    // The rows above are laid out for a 400 x 310 surface; a shadow lies around it, not inside.
    if (d->shadowMargin > 0)
        setFixedSize(kSurfaceSize + QSize(2 * d->shadowMargin, 2 * d->shadowMargin));

    auto *layout = new QVBoxLayout(central);
    layout->setSpacing(0);
    layout->setContentsMargins(d->shadowMargin, d->shadowMargin, d->shadowMargin, d->shadowMargin);
    layout->addWidget(banner);
    layout->addSpacing(20);
    layout->addLayout(progressLayout);
    layout->addSpacing(10);
    layout->addWidget(tipLine);
    layout->addWidget(d->finishLabel);
    layout->addSpacing(14);
    layout->addLayout(buttonLayout);
    layout->addStretch();

    installEventFilter(this);
    new Vumo::Upgrade::VumoWindowShadowEffect(this, d->shadowMargin, false, false);
}

VumoUpgradeWindow::~VumoUpgradeWindow() = default;

void VumoUpgradeWindow::setProcessStep(ProcessStep step)
{
    d->processStep = step;
    switch (step) {
    case CheckStep:
        d->stepLabel->setText(VumoWordings::m_upgrade_checking_step_p);
        break;
    case DownloadStep:
        d->progressBar->setValue(0);
        d->stepLabel->setText(VumoWordings::m_upgrade_downloading_step_p);
        break;
    case InstallStep:
        d->stepLabel->setText(VumoWordings::m_upgrade_installing_step_p);
        break;
    default:
        d->stepLabel->setText(QString());
        break;
    }
}

VumoUpgradeWindow::ProcessStep VumoUpgradeWindow::processStep() const { return d->processStep; }

void VumoUpgradeWindow::onDownloadProgressChanged(int percent) { d->progressBar->setValue(percent); }

void VumoUpgradeWindow::onDownloadProgressBytesChanged(qint64 bytesReceived, qint64 bytesTotal)
{
    // A download of unknown length reports a negative total: show what has arrived so far.
    if (bytesTotal < 0) {
        d->sizeLabel->setText(humanReadableSize(bytesReceived, 1));
        return;
    }
    d->sizeLabel->setText(
        QStringLiteral("%1/%2").arg(humanReadableSize(bytesReceived, 1), humanReadableSize(bytesTotal, 1)));
}

QString VumoUpgradeWindow::humanReadableSize(qint64 bytes, int decimals) const
{
    static QStringList units;
    if (units.isEmpty())
        units = QStringList{VumoWordings::m_file_size_kb, VumoWordings::m_file_size_mb, VumoWordings::m_file_size_gb,
                            VumoWordings::m_file_size_tb, VumoWordings::m_file_size_pb, VumoWordings::m_file_size_eb,
                            VumoWordings::m_file_size_zb, VumoWordings::m_file_size_yb};
    int unit = 0;
    double size = bytes * (1.0 / 1024.0);
    while (size >= 1024.0 && unit + 1 < units.size()) {
        ++unit;
        size *= 1.0 / 1024.0;
    }
    return QStringLiteral("%1 %2").arg(size, 0, 'f', decimals).arg(units.at(unit));
}

void VumoUpgradeWindow::setWebsite(const QString &website)
{
    VUMO_LOG(VumoLogModule::Upgrade, "website:%s", VUMO_UTF8(urlForLog(website)));
    d->website = website;
}

void VumoUpgradeWindow::showFatal(const QString &text, bool openWebsite)
{
    VumoIndicatorWrapper::DialogParam param;
    param.styleName = QStringLiteral("upgrade_dialog_common");
    param.closeButton = false;
    const QStringList buttons{VumoWordings::m_confirm};
    QWidget *dialog = VumoIndicatorWrapper::showDialog(
        this, text, buttons,
        [this, openWebsite](QAbstractButton *, bool) {
            if (openWebsite) {
                const QUrl url(d->website);
                if (isWebAddress(url))
                    QDesktopServices::openUrl(url);
                else
                    VUMO_LOG(VumoLogModule::Upgrade, "not a web address, not opened: %s", VUMO_UTF8(urlForLog(d->website)));
            }
            close();
        },
        param);
    dialog->move(geometry().center() - QPoint(dialog->width() / 2, dialog->height() / 2));
    dialog->show();
}

void VumoUpgradeWindow::showConfirmDialog(const QString &title, const QString &text, std::function<void()> onConfirm,
                                          std::function<void()> onCancel)
{
    VumoIndicatorWrapper::DialogParam param;
    param.title = title;
    param.styleName = QStringLiteral("upgrade_dialog_common");
    param.closeButton = false;
    const QStringList buttons{VumoWordings::m_cancel, VumoWordings::m_confirm};
    QWidget *dialog = VumoIndicatorWrapper::showDialog(
        this, text, buttons,
        [onConfirm, onCancel](QAbstractButton *button, bool) {
            // A missing callback means nothing to do for that answer.
            const std::function<void()> &chosen =
                button && button->text() == VumoWordings::m_confirm ? onConfirm : onCancel;
            if (chosen)
                chosen();
        },
        param);
    dialog->move(geometry().center() - QPoint(dialog->width() / 2, dialog->height() / 2));
    dialog->show();
}

void VumoUpgradeWindow::attachCancelAction(QAction *action) { d->cancelButton->attachAction(action, nullptr); }

void VumoUpgradeWindow::attachFinishAction(QAction *action)
{
    const bool visible = d->finishButton->isVisible();
    d->finishButton->attachAction(action, nullptr);
    d->finishButton->setVisible(visible);
}

void VumoUpgradeWindow::enableWindowClose(bool enable) { d->windowCloseEnabled = enable; }

void VumoUpgradeWindow::setCloseGuard(std::function<bool()> guard) { d->closeGuard = std::move(guard); }

void VumoUpgradeWindow::enableCloseButton(bool enable)
{
    if (titleBar() && titleBar()->closeButton())
        titleBar()->closeButton()->setEnabled(enable);
}

void VumoUpgradeWindow::showTextHUD(const QString &text)
{
    VumoIndicatorWrapper::showTextHUD(this, text, QPoint(0, 0), false);
}

void VumoUpgradeWindow::showLoadingTip(const QString &text)
{
    VumoIndicatorWrapper::showProgressHUD(this, text, QString());
}

void VumoUpgradeWindow::hideLoadingTip() { VumoIndicatorWrapper::hideHUD(this); }

void VumoUpgradeWindow::onCloseClicked()
{
    QAction *cancel = d->cancelButton->defaultAction();
    if (cancel)
        emit cancel->triggered(false);
    else
        showMinimized();
}

bool VumoUpgradeWindow::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Close && !d->windowCloseEnabled) {
        VumoIndicatorWrapper::showTextHUD(this, VumoWordings::m_upgrade_tip_install_process_run_forbid_cancel_p,
                                          QPoint(0, 0), false);
        event->ignore();
        return true;
    }
    if (event->type() == QEvent::Close && d->closeGuard && d->closeGuard()) {
        event->ignore();
        return true;
    }
    return false;
}

void VumoUpgradeWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (d->closeContainer)
        d->closeContainer->move(event->size().width() - d->closeContainer->width() - d->shadowMargin,
                                d->shadowMargin);
}
