#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

// Looks up the parts of a window the way a user sees them: by object name and visibility.
namespace windowtest {

// The HUD shown over parent, or null.
QWidget *visibleHud(const QWidget *parent);
QString hudText(const QWidget *parent);

// The shown dialog of that style name that belongs to parent, or null.
QWidget *visibleDialog(const QWidget *parent, const QString &styleName);
QAbstractButton *dialogButton(const QWidget *dialog, const QString &text);

// The left-aligned (step) and right-aligned (size) labels of the upgrade window's tip line.
QLabel *stepLabel(const QWidget *window);
QLabel *sizeLabel(const QWidget *window);

template <typename T = QWidget>
T *named(const QWidget *root, const char *objectName)
{
    return root->findChild<T *>(QString::fromLatin1(objectName));
}

} // namespace windowtest
