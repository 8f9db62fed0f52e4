/*
 * Builds the row of switches under the map and ties it to the settings, the three map layers and
 * the exports. A change in a control runs one path: store writes the settings, then Apply reads
 * them back and sets the layers, so the settings are the single source of what is shown. Exports
 * are handed to the session and answered later through Exported. A timer keeps the status line
 * fresh between changes.
 */
#include "mosaic/MosaicMapBar.h"

#include "controls/ShadeButton.h"
#include "mosaic/MosaicMapLayer.h"
#include "mosaic/MosaicSession.h"
#include "platform/ColourRef.h"
#include "platform/Dialogs.h"
#include "platform/MessageBoxService.h"
#include "settings/FileSections.h"
#include "settings/SettingsSection.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QTimer>

CMosaicMapBar::CMosaicMapBar(CMosaicSession& session, CMosaicMapLayer& hf, CMosaicMapLayer& lf,
                             CMosaicMapLayer& depth, TSettingsSection<MosaicSettings>& settings,
                             IMessageBoxService& boxes, QWidget* parent)
    : QWidget(parent), m_session(session), m_hf(hf), m_lf(lf), m_depth(depth), m_settings(settings),
      m_boxes(boxes)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    const MosaicSettings kept = m_settings.Get();
    // The id becomes the object name, which is how Control finds the button again.
    const auto button = [&](int id, const char* caption, std::uint32_t colour, bool check)
    {
        auto* b = new CShadeButton(QString::fromLatin1(caption), this,
                                   check ? CShadeButton::CheckBox : CShadeButton::Push);
        b->setObjectName(QString::number(id));
        b->setAutoDefault(false);
        b->setMinimumHeight(26);
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 24);
        b->SetShade(8, 8, 20, 5, colour);
        row->addWidget(b);
        return b;
    };
    CShadeButton* mosaic = button(IdMosaic, "Mosaic", colour::Rgb(90, 90, 90), true);
    CShadeButton* lfButton = button(IdLf, "LF", colour::Rgb(240, 130, 20), true);
    CShadeButton* depthButton = button(IdDepth, "Depth grid", colour::Rgb(30, 110, 235), true);
    mosaic->SetCheck(kept.showMosaic ? 1 : 0);
    lfButton->SetCheck(kept.sonar == 1 ? 1 : 0);
    depthButton->SetCheck(kept.showDepth ? 1 : 0);
    m_opacity = new QSlider(Qt::Horizontal, this);
    m_opacity->setObjectName(QString::number(IdOpacity));
    m_opacity->setRange(0, 100);
    m_opacity->setValue(kept.depthOpacity);
    m_opacity->setFixedWidth(90);
    m_opacity->setToolTip(QStringLiteral("Depth grid opacity"));
    row->addWidget(m_opacity);
    CShadeButton* exportMosaic = button(IdExportMosaic, "Export mosaic...", colour::Rgb(25, 85, 25), false);
    CShadeButton* exportDepth = button(IdExportDepth, "Export depth grid...", colour::Rgb(25, 85, 25), false);
    m_status = new QLabel(this);
    m_status->setObjectName(QString::number(IdStatus));
    row->addWidget(m_status, 1);

    const auto store = [this]
    {
        // Starts from the present settings, so that values without a control in this row, such as
        // mosaicOpacity, survive the Set.
        MosaicSettings s = m_settings.Get();
        s.showMosaic = static_cast<CShadeButton*>(Control(IdMosaic))->GetCheck() != 0;
        s.sonar = static_cast<CShadeButton*>(Control(IdLf))->GetCheck() != 0 ? 1 : 0;
        s.showDepth = static_cast<CShadeButton*>(Control(IdDepth))->GetCheck() != 0;
        s.depthOpacity = m_opacity->value();
        m_settings.Set(s);
        Apply();
    };
    // Connected only after the controls show the kept values. Were store connected earlier, the
    // slider's setValue would run it while m_status is still null, and Apply writes to that label.
    for (CShadeButton* b : {mosaic, lfButton, depthButton})
        connect(b, &QPushButton::clicked, this, store);
    connect(m_opacity, &QSlider::valueChanged, this, store);
    connect(exportMosaic, &QPushButton::clicked, this, [this] { OnExport(false); });
    connect(exportDepth, &QPushButton::clicked, this, [this] { OnExport(true); });
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { m_status->setText(StatusText()); });
    timer->start(StatusEveryMs);
    Apply();
}

QWidget* CMosaicMapBar::Control(int id) const
{
    // Null for an id that no child carries; the callers here pass ids the constructor has made.
    return findChild<QWidget*>(QString::number(id));
}

void CMosaicMapBar::Apply()
{
    const MosaicSettings s = m_settings.Get();
    // One sonar at a time: the two conditions exclude each other, so HF and LF never lie over one
    // another.
    m_hf.SetShown(s.showMosaic && s.sonar == 0);
    m_lf.SetShown(s.showMosaic && s.sonar == 1);
    // Settings hold percent, layers take a fraction: 40 becomes 0.4.
    m_hf.SetOpacity(s.mosaicOpacity / 100.0);
    m_lf.SetOpacity(s.mosaicOpacity / 100.0);
    m_depth.SetShown(s.showDepth);
    m_depth.SetOpacity(s.depthOpacity / 100.0);
    m_status->setText(StatusText());
}

QString CMosaicMapBar::StatusText() const
{
    // A worker that has fallen behind comes first. Otherwise the line is that of the sonar chosen,
    // even while the mosaic is switched off or only the depth grid is shown.
    const std::string behind = m_session.BehindText();
    if (!behind.empty())
        return QString::fromStdString(behind);
    const CMosaicMapLayer& shown = m_settings.Get().sonar == 1 ? m_lf : m_hf;
    return shown.StatusText();
}

void CMosaicMapBar::OnExport(bool depth)
{
    // Read once, before the dialog, so that the suggested file name and the mosaic exported belong
    // to the same sonar.
    const int sonar = m_settings.Get().sonar;
    const QString path = platform::FileDialogs().SaveFileName(
        this, depth ? QStringLiteral("Export depth grid") : QStringLiteral("Export mosaic"),
        depth ? QStringLiteral("depth.tif")
              : (sonar == 1 ? QStringLiteral("mosaic-lf.tif") : QStringLiteral("mosaic-hf.tif")),
        QStringLiteral("GeoTIFF (*.tif *.tiff)"));
    // The dialog was cancelled; nothing has been disabled yet.
    if (path.isEmpty())
        return;
    // Both stay off until Exported turns them on again, which keeps this row to one export at a
    // time. Each way an export can end must therefore lead to done.
    for (int id : {IdExportMosaic, IdExportDepth})
        Control(id)->setEnabled(false);
    m_status->setText(QStringLiteral("Writing %1...").arg(QFileInfo(path).fileName()));
    // The worker writes it; the result comes back to this window's thread.
    QPointer<CMosaicMapBar> self(this);
    const auto done = [self, path](const mosaicexport::Result& r)
    {
        // Copied out of r now: the queued call runs later, when the result referred to may be
        // gone.
        const QString message = QString::fromStdString(r.message);
        const bool ok = r.written;
        QMetaObject::invokeMethod(
            self.data(),
            [self, path, ok, message]
            {
                if (self)
                    self->Exported(path, ok, message);
            },
            Qt::QueuedConnection);
    };
    // The path and done are the same for both; only the mosaic needs to know the sonar.
    if (depth)
        m_session.ExportDepth(path.toStdString(), done);
    else
        m_session.ExportMosaic(sonar, path.toStdString(), done);
}

void CMosaicMapBar::Exported(const QString& path, bool ok, const QString& message)
{
    // Before the outcome is looked at, so a failed export also gives the buttons back and can be
    // tried again.
    for (int id : {IdExportMosaic, IdExportDepth})
        Control(id)->setEnabled(true);
    if (ok)
        m_status->setText(QStringLiteral("Written: %1").arg(path));
    else
        m_boxes.Show(this, QStringLiteral("The export could not be written: %1").arg(message), MsgButtons::Ok,
                     MsgIcon::Warning);
}
