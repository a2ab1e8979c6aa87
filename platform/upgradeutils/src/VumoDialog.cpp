#include "VumoDialog.h"

#include "VumoScrim.h"

#include <vumo_upgrade/VumoThemer.h>
#include <vumo_upgrade/VumoToolButton.h>
#include <vumo_upgrade/VumoWindowShadowEffect.h>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace Vumo {
namespace Upgrade {

namespace {

const QString kBaseStyle = QStringLiteral("dialog_room");
constexpr int kSurfaceWidth = 320;
constexpr int kMinimumSurfaceHeight = 132;
constexpr int kShadowRadius = 16;
constexpr int kSidePadding = 24;
constexpr int kCloseSide = 30;
constexpr int kCloseInset = 6;
constexpr int kButtonHeight = 30;
constexpr int kButtonMinimumWidth = 80;
const QColor kScrimColour(14, 20, 36, 96);

QLabel *makeLabel(const QString &objectName, const QString &text, Qt::Alignment alignment, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(alignment);
    return label;
}

} // namespace

VumoDialog::VumoDialog(QWidget *parent, const QString &text, const QStringList &buttons,
                       VumoIndicatorWrapper::DialogCallback callback,
                       const VumoIndicatorWrapper::DialogParam &param)
    : QWidget(parent ? parent->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      callback_(std::move(callback)), closable_(param.closeButton), modal_(param.modal)
{
    setObjectName(param.styleName);
    setAttribute(Qt::WA_DeleteOnClose);
    if (param.modal)
        setWindowModality(Qt::WindowModal);
    if (!param.title.isEmpty())
        setWindowTitle(param.title);
    const VumoThemer *themer = VumoThemer::instance();
    QString sheet = themer->styleSheet(kBaseStyle);
    if (param.styleName != kBaseStyle)
        sheet += themer->styleSheet(param.styleName);
    setStyleSheet(sheet);
    margin_ = (new VumoWindowShadowEffect(this, kShadowRadius, true, false))->margin();

    // A message alone reads best centred; under a title it lines up with the title.
    const bool titled = !param.title.isEmpty();
    const Qt::Alignment textAlignment = titled ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin_ + kSidePadding, margin_ + 22, margin_ + kSidePadding, margin_ + 20);
    layout->setSpacing(0);
    if (titled) {
        auto *title = makeLabel(QStringLiteral("dialog_title"), param.title, Qt::AlignLeft | Qt::AlignVCenter, this);
        // Leave the corner to the close button.
        title->setContentsMargins(0, 0, closable_ ? kCloseSide - kCloseInset : 0, 0);
        layout->addWidget(title);
        layout->addSpacing(10);
    }
    layout->addWidget(makeLabel(QStringLiteral("dialog_text"), text, textAlignment, this));
    layout->addSpacing(22);
    layout->addStretch(1);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    if (titled)
        row->addStretch(1);
    for (int i = 0; i < buttons.size(); ++i) {
        auto *button = new VumoToolButton(QString(), this);
        button->setObjectName(QStringLiteral("dialog_button"));
        button->setProperty("primary", i == buttons.size() - 1);
        button->setText(buttons.at(i));
        button->ensurePolished();
        button->setFixedSize(qMax(kButtonMinimumWidth, button->sizeHint().width() + 12), kButtonHeight);
        connect(button, &QAbstractButton::clicked, this,
                [this, button](bool checked) { answer(button, checked); });
        row->addWidget(button);
        mainButton_ = button;
    }
    if (!titled) {
        row->insertStretch(0, 1);
        row->addStretch(1);
    }
    layout->addLayout(row);

    if (closable_) {
        closeButton_ = new VumoToolButton(QStringLiteral("title_close"), this);
        closeButton_->setObjectName(QStringLiteral("dialog_close"));
        closeButton_->setFixedSize(kCloseSide, kCloseSide);
        connect(closeButton_, &QAbstractButton::clicked, this, [this] { answer(nullptr, false); });
    }
    fitHeight();
}

void VumoDialog::fitHeight()
{
    ensurePolished();
    for (QWidget *child : findChildren<QWidget *>())
        child->ensurePolished();
    const int width = kSurfaceWidth + 2 * margin_;
    setFixedWidth(width);
    const int height = qMax(layout()->totalHeightForWidth(width), kMinimumSurfaceHeight + 2 * margin_);
    setFixedHeight(height);
}

void VumoDialog::answer(QAbstractButton *button, bool checked)
{
    if (answered_)
        return;
    answered_ = true;
    // Close first: the answer may well close the dialog's window, and with it the dialog.
    QPointer<QAbstractButton> clicked(button);
    const VumoIndicatorWrapper::DialogCallback callback = callback_;
    close();
    if (callback)
        callback(clicked.data(), checked);
}

void VumoDialog::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mainButton_) {
        mainButton_->click();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        if (closable_)
            answer(nullptr, false);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void VumoDialog::closeEvent(QCloseEvent *event)
{
    // Without a close button the dialog waits for one of its buttons.
    if (!answered_ && !closable_) {
        event->ignore();
        return;
    }
    if (!answered_)
        answer(nullptr, false);
    QWidget::closeEvent(event);
}

void VumoDialog::showEvent(QShowEvent *event)
{
    // A modal dialog veils the window it holds back, so the eye goes to the question.
    if (modal_ && parentWidget() && !scrim_) {
        scrim_ = new VumoScrim(parentWidget(), kScrimColour);
        scrim_->show();
    }
    QWidget::showEvent(event);
}

void VumoDialog::hideEvent(QHideEvent *event)
{
    delete scrim_;
    QWidget::hideEvent(event);
}

void VumoDialog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (closeButton_)
        closeButton_->move(width() - margin_ - kCloseInset - kCloseSide, margin_ + kCloseInset);
}

} // namespace Upgrade
} // namespace Vumo
