#pragma once

#include <QDialog>

class QLineEdit;
class QLabel;
class QPushButton;

// "Enter custom value...": asks for one whole number and accepts it only within [minimum, maximum].
class CCustomValueDlg : public QDialog
{
    Q_OBJECT
public:
    enum
    {
        IdOk = 1,
        IdCancel = 2,
        IdValue = 1048
    };

    explicit CCustomValueDlg(QWidget* parent = nullptr);

    void SetRange(float minimum, float maximum)
    {
        m_minimum = minimum;
        m_maximum = maximum;
    }
    float Minimum() const { return m_minimum; }
    float Maximum() const { return m_maximum; }

    // The whole number read at the last "OK".
    double GetValue() const { return m_value; }

    QWidget* Control(int id) const;

    // Reads a whole number the usual decimal way; no digits gives 0. Values beyond a long long saturate.
    static long long ReadWholeNumber(const QString& entry);

public slots:
    void accept() override; // "OK"

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QLineEdit* m_edit = nullptr;
    QLabel* m_plusMinus = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QString m_text;
    float m_minimum = 0.0f;
    float m_maximum = 180.0f;
    QString m_entry;
    double m_value = 0.0;
};
