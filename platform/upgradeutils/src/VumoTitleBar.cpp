#include <vumo_upgrade/VumoTitleBar.h>

#include <vumo_upgrade/VumoThemer.h>
#include <vumo_upgrade/VumoToolButton.h>
#include <vumo_upgrade/VumoWindowShadowEffect.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace Vumo {
namespace Upgrade {

namespace {

constexpr int kHeight = 32;
constexpr int kButtonSide = 30;

} // namespace

class VumoTitleBarPrivate
{
public:
    QWidget *window = nullptr;
    bool maximizable = false;
    QHBoxLayout *layout = nullptr;
    QLabel *title = nullptr;
    VumoToolButton *closeButton = nullptr;
    VumoToolButton *minimizeButton = nullptr;
    VumoToolButton *maximizeButton = nullptr;

    void toggleMaximized() const
    {
        if (window->isMaximized())
            window->showNormal();
        else
            window->showMaximized();
    }
};

VumoTitleBar::VumoTitleBar(VumoWindow::Flags flags, QWidget *window)
    : QWidget(window), d(new VumoTitleBarPrivate)
{
    d->window = window;
    d->maximizable = flags.testFlag(VumoWindow::MaximizeButtonHint);
    setObjectName(QStringLiteral("title_bar"));
    setFixedHeight(kHeight);
    setStyleSheet(VumoThemer::instance()->styleSheet(QStringLiteral("title_bar")));

    d->title = new QLabel(this);
    d->title->setObjectName(QStringLiteral("title_text"));
    d->title->setText(window ? window->windowTitle() : QString());
    if (window)
        connect(window, &QWidget::windowTitleChanged, d->title, &QLabel::setText);

    auto makeButton = [this](const char *name, const char *objectName) {
        auto *button = new VumoToolButton(QString::fromLatin1(name), this);
        button->setObjectName(QString::fromLatin1(objectName));
        button->setFixedSize(kButtonSide, kButtonSide);
        return button;
    };
    auto *layout = new QHBoxLayout(this);
    d->layout = layout;
    layout->setContentsMargins(12, 0, 2, 0);
    layout->setSpacing(0);
    layout->addWidget(d->title, 1);
    if (flags.testFlag(VumoWindow::MinimizeButtonHint)) {
        d->minimizeButton = makeButton("title_minimize", "title_minimize");
        connect(d->minimizeButton, &QAbstractButton::clicked, this, [this] { d->window->showMinimized(); });
        layout->addWidget(d->minimizeButton);
    }
    if (d->maximizable) {
        d->maximizeButton = makeButton("title_maximize", "title_maximize");
        connect(d->maximizeButton, &QAbstractButton::clicked, this, [this] { d->toggleMaximized(); });
        layout->addWidget(d->maximizeButton);
    }
    if (flags.testFlag(VumoWindow::CloseButtonHint)) {
        d->closeButton = makeButton("title_close", "title_close");
        connect(d->closeButton, &QAbstractButton::clicked, this, [this] { d->window->close(); });
        layout->addWidget(d->closeButton);
    }
}

VumoTitleBar::~VumoTitleBar() = default;

VumoToolButton *VumoTitleBar::closeButton() const { return d->closeButton; }

VumoToolButton *VumoTitleBar::minimizeButton() const { return d->minimizeButton; }

VumoToolButton *VumoTitleBar::maximizeButton() const { return d->maximizeButton; }

void VumoTitleBar::showEvent(QShowEvent *event)
{
    // The bar spans the whole window; its content keeps to the surface inside a shadow.
    const auto *shadow = d->window ? d->window->findChild<VumoWindowShadowEffect *>(QString(), Qt::FindDirectChildrenOnly)
                                   : nullptr;
    const int margin = shadow ? shadow->margin() : 0;
    setFixedHeight(kHeight + margin);
    d->layout->setContentsMargins(12 + margin, margin, 2 + margin, 0);
    QWidget::showEvent(event);
}

void VumoTitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (d->maximizable && d->window && event->button() == Qt::LeftButton) {
        d->toggleMaximized();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace Upgrade
} // namespace Vumo
