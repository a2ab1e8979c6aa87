#include "widget_probe.h"

namespace windowtest {

QWidget *visibleHud(const QWidget *parent)
{
    for (QWidget *hud : parent->findChildren<QWidget *>(QStringLiteral("vumo_hud"), Qt::FindDirectChildrenOnly))
        if (hud->isVisible())
            return hud;
    return nullptr;
}

QString hudText(const QWidget *parent)
{
    const QWidget *hud = visibleHud(parent);
    const QLabel *text = hud ? hud->findChild<QLabel *>(QStringLiteral("hud_text")) : nullptr;
    return text ? text->text() : QString();
}

QWidget *visibleDialog(const QWidget *parent, const QString &styleName)
{
    for (QWidget *dialog : parent->findChildren<QWidget *>(styleName))
        if (dialog->isWindow() && dialog->isVisible())
            return dialog;
    return nullptr;
}

QAbstractButton *dialogButton(const QWidget *dialog, const QString &text)
{
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>(QStringLiteral("dialog_button")))
        if (button->text() == text)
            return button;
    return nullptr;
}

static QLabel *tipLabel(const QWidget *window, Qt::Alignment side)
{
    const QWidget *tipLine = window->findChild<QWidget *>(QStringLiteral("tip_container"));
    if (!tipLine)
        return nullptr;
    for (QLabel *label : tipLine->findChildren<QLabel *>())
        if (label->alignment() & side)
            return label;
    return nullptr;
}

QLabel *stepLabel(const QWidget *window) { return tipLabel(window, Qt::AlignLeft); }

QLabel *sizeLabel(const QWidget *window) { return tipLabel(window, Qt::AlignRight); }

} // namespace windowtest
