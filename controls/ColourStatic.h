#pragma once

#include <QLabel>
#include <cstdint>

// A static text whose text and background colours the caller chooses (clock, playback and read-out
// statics). Colours are 0x00BBGGRR; colour::System (0xFFFFFFFF) stands for the platform's button
// text or button face colour and follows the platform's palette.
class CColourStatic : public QLabel
{
    Q_OBJECT
public:
    explicit CColourStatic(QWidget* parent = nullptr);
    explicit CColourStatic(const QString& text, QWidget* parent = nullptr);

    void SetTextColour(std::uint32_t colour);
    void SetBackgroundColour(std::uint32_t colour);

    // The colours as painted, with colour::System resolved.
    QColor TextColour() const;
    QColor BackgroundColour() const;

protected:
    void changeEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void ApplyColours();

    std::uint32_t m_text = 0xFFFFFFFF;
    std::uint32_t m_background = 0xFFFFFFFF;
    bool m_applying = false;
};
