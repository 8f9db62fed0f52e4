#pragma once

#include <QPoint>
#include <QTreeWidget>
#include <cstdint>

class QObject;

// The program's report-view list. With an owner set, a left press in the list is not the list's
// own: it selects nothing and is handed to the owner as app message 112358 (x, y in the list's
// client coordinates: inside the frame, header included) and as the signal LeftPress. Without an owner it is
// an ordinary list.
class CForwardingListCtrl : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CForwardingListCtrl(QWidget* parent = nullptr);

    // With an owner the list takes the focus only from the keyboard (Tab), never from a click.
    void SetOwner(QObject* owner);
    QObject* Owner() const { return m_owner; }

    // The list control's colours (0x00BBGGRR): background, text and the ground behind item text.
    void SetBkColour(std::uint32_t colour);
    void SetTextColour(std::uint32_t colour);
    void SetTextBkColour(std::uint32_t colour);
    std::uint32_t TextBkColour() const { return m_textBk; }

    // Report-view helpers in the list control's own terms.
    int InsertColumn(int column, const QString& heading, int widthPixels,
                     Qt::Alignment align = Qt::AlignHCenter);
    bool DeleteColumn(int column);
    int InsertItem(int row, const QString& text);
    bool SetItemText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    bool DeleteItem(int row);
    void DeleteAllItems() { clear(); }
    int GetItemCount() const { return topLevelItemCount(); }

signals:
    void LeftPress(QPoint pos);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool Forward(QMouseEvent* e);

    QObject* m_owner = nullptr;
    std::uint32_t m_textBk = 0xFFFFFFFF;
    bool m_swallowing = false;
};
