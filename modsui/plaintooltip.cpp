/*
 * Takes over the tooltip event, through an event filter for a widget and through the delegate for
 * the cells of a view, and converts the raw text with shownText just before QToolTip shows it.
 */
#include "modsui/plaintooltip.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

void PlainToolTip::install(QWidget *widget)
{
    widget->installEventFilter(new PlainToolTip(widget));
}

QString PlainToolTip::shownText(const QString &text)
{
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

bool PlainToolTip::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    const QString text = widget->toolTip();
    // Without a text the widget's own handling hides any tooltip still on show.
    if (text.isEmpty())
        return false;
    // The cast relies on the type check above: Qt sends ToolTip events as QHelpEvent.
    auto *help = static_cast<QHelpEvent *>(event);
    QToolTip::showText(help->globalPos(), shownText(text), widget, widget->rect(), widget->toolTipDuration());
    // Stops the event here, or the widget would go on to show its raw text itself.
    return true;
}

bool PlainToolTipDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                     const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!event || !view || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = index.data(Qt::ToolTipRole).toString();
    if (text.isEmpty()) {
        // Takes down the tooltip of a cell the pointer has just left.
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    QToolTip::showText(event->globalPos(), PlainToolTip::shownText(text), view, view->visualRect(index));
    return true;
}
