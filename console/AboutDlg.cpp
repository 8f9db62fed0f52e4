/*
 * Builds a small box from an icon, two plain-text labels and an OK button, and runs it from one
 * static call that comes back once the user has closed it.
 */
#include "console/AboutDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

const QString CAboutDlg::Title = QStringLiteral("About Marl Tav...");
const QString CAboutDlg::VersionText = QStringLiteral("Marl Tav  Version 3.0.0.1");
const QString CAboutDlg::SecondLine = QStringLiteral("Topside console of the subsea survey payload");

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Title);
    // setWindowFlags replaces the whole set, so the present flags are read first and only these
    // two are changed.
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);

    m_icon = new QLabel(this);
    m_icon->setPixmap(QPixmap(QStringLiteral(":/res/128.png")));
    m_icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* version = new QLabel(VersionText, this);
    version->setObjectName(QStringLiteral("version"));
    version->setTextFormat(Qt::PlainText);
    auto* second = new QLabel(SecondLine, this);
    second->setObjectName(QStringLiteral("secondLine"));
    second->setTextFormat(Qt::PlainText);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    m_ok->setProperty("controlId", int(IDOK));
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(version);
    texts->addWidget(second);
    texts->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(m_icon);
    top->addSpacing(12);
    top->addLayout(texts, 1);
    top->addSpacing(12);
    top->addWidget(m_ok, 0, Qt::AlignTop);
    setLayout(top);
    // Ties the box to the layout's size hint: it cannot be dragged larger, and it still fits if a
    // longer text or another font changes the hint.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void CAboutDlg::Show(QWidget* parent)
{
    // A local is enough, because exec() returns after the box has closed.
    CAboutDlg box(parent);
    // exec() alone would make the box application-modal.
    box.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();
}
