/*
 * Asks for a whole number and closes with OK only if it lies within the dialog's limits. Typing is
 * held to digits by a validator, while accept does the real check: it stores the text, has
 * ReadWholeNumber turn it into a number and compares that with m_minimum and m_maximum. A refused
 * entry brings up a message and leaves the dialog open for another try.
 */
#include "controls/CustomValueDlg.h"

#include "platform/MessageBox.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <climits>

CCustomValueDlg::CCustomValueDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Enter custom value..."));
    // A caption but no close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("1048"));
    // The pattern also matches an empty field, which later reads as 0. Text set by code does not
    // pass through the validator.
    m_edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_edit));
    m_plusMinus = new QLabel(QStringLiteral("+/-"), this);
    m_plusMinus->hide();
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Without this, Cancel would become the default button on getting the focus.
    m_cancel->setAutoDefault(false);

    auto* entryRow = new QHBoxLayout;
    entryRow->addWidget(m_plusMinus);
    entryRow->addWidget(m_edit, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(entryRow);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &CCustomValueDlg::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CCustomValueDlg::reject);
    m_edit->setFocus();
}

QWidget* CCustomValueDlg::Control(int id) const
{
    switch (id)
    {
    case IdOk:
        return m_ok;
    case IdCancel:
        return m_cancel;
    case IdValue:
        return m_edit;
    default:
        return nullptr;
    }
}

// Reads leading blanks, one optional sign and then digits up to the first other character: "
// -12a5" gives -12, and no digits give 0.
long long CCustomValueDlg::ReadWholeNumber(const QString& entry)
{
    int i = 0;
    const int n = int(entry.size());
    while (i < n && (entry[i] == u' ' || entry[i] == u'\t' || entry[i] == u'\n' || entry[i] == u'\r' ||
                     entry[i] == u'\v' || entry[i] == u'\f'))
        ++i;
    bool negative = false;
    if (i < n && (entry[i] == u'+' || entry[i] == u'-'))
    {
        negative = entry[i] == u'-';
        ++i;
    }
    // Saturate rather than wrap, so a long row of digits cannot come back as a small number.
    long long value = 0;
    for (; i < n && entry[i] >= u'0' && entry[i] <= u'9'; ++i)
    {
        const int digit = entry[i].unicode() - u'0';
        // The test comes before the multiplication, which could overflow. Once value is LLONG_MAX
        // it stays there for further digits, and its negative still fits.
        if (value > (LLONG_MAX - digit) / 10)
            value = LLONG_MAX;
        else
            value = value * 10 + digit;
    }
    return negative ? -value : value;
}

void CCustomValueDlg::accept()
{
    m_text = m_edit->text();
    m_entry = m_text.left(99);
    const long long number = ReadWholeNumber(m_entry);
    const double v = double(number);
    // Both limits are allowed values: with 1 and 100, an entry of 100 passes and 101 is refused.
    // m_value is set before the dialog closes and keeps its old value on refusal, whereas m_text
    // and m_entry have already changed.
    if (double(m_minimum) <= v && v <= double(m_maximum))
    {
        m_value = v;
        QDialog::accept();
        return;
    }
    platform::MessageBox(this, QStringLiteral("Value Out Of Range!"));
}

void CCustomValueDlg::keyPressEvent(QKeyEvent* e)
{
    // Only "Cancel" ends the dialog without a value.
    if (e->key() == Qt::Key_Escape)
    {
        // QDialog would reject on Escape, so the key is consumed here and not passed on.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}
