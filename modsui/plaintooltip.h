#pragma once

#include <QObject>
#include <QStyledItemDelegate>

class QWidget;

// Tooltips that carry engine or service text (archive entry names, game paths, mod names and
// descriptions) shown as plain text. Qt shows any tooltip that looks like HTML as rich text,
// and rich text can even load a local file through <img>. The tooltip property keeps the raw
// text; only what is shown is converted.
class PlainToolTip : public QObject
{
public:
    // From now on the widget's tooltip shows as plain text; the filter lives as its child.
    static void install(QWidget *widget);
    // The rich text that shows `text` as it stands, long lines wrapped.
    static QString shownText(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

// The same for the tooltips of the cells of an item view.
class PlainToolTipDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
};
