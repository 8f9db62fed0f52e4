#include "control/FilterPage.h"

#include "control/SonarButtons.h"
#include "controls/PageKeys.h"
#include "controls/ShadeButton.h"
#include "link/ControllerSession.h"
#include "platform/MessageBox.h"
#include "sonar/SonarDescription.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

const char* const CFilterPage::MaxRangeBelowMin = "The Max Range is LOWER then the Min Range!";
const char* const CFilterPage::MaxRangeAboveSonar =
    "The Max Range is higher than the Max range for this Sonar!";
const char* const CFilterPage::MinRangeAboveSonar =
    "The Min Range is higher than the max range for this Sonar!";
const char* const CFilterPage::MinRangeBelowZero =
    "The Min Range is LOWER than the Min range for this Sonar!";
const char* const CFilterPage::MaxDepthBelowMin = "Max Depth id LOWER than the Min depth!";
const char* const CFilterPage::MaxDepthAboveSonar = "Max Depth cannot be greater than Sonar Max Range!";
const char* const CFilterPage::MinDepthAboveSonar = "Min Depth cannot be greater than Sonar Max Range!";
const char* const CFilterPage::MinDepthBelowZero =
    "The Min Depth is LOWER than the Min range for this Sonar!";

namespace
{
// Listed in the order of CFilterPage::Limit, so one index serves the ids, m_edits, m_limits and
// the labels alike.
constexpr int EditIds[4] = {FilterId::MinRange, FilterId::MaxRange, FilterId::MinDepth, FilterId::MaxDepth};

QString OneDecimal(double v)
{
    return QString::asprintf("%.1f", v);
}

// NaN compares false with everything, so a stored NaN would get past all the checks in OnUpdate;
// it and the infinities start as 0 instead.
float SaneLimit(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}
} // namespace

// Text after the number is ignored: "12.5m" reads as 12.5, "-3" as -3, and "abc" or an empty text
// as 0.
float LeadingNumber(const QString& text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    const char* s = bytes.constData();
    // Only a plain decimal: an optional sign, digits and a point (strtod alone would also take "nan",
    // "inf" and hexadecimal).
    const char* d = s + ((*s == '+' || *s == '-') ? 1 : 0);
    // Looking at d[1] stays within the buffer even when the text is a lone point, because
    // constData ends with a zero byte.
    const bool digitFirst = (*d >= '0' && *d <= '9') || (*d == '.' && d[1] >= '0' && d[1] <= '9');
    if (!digitFirst || (d[0] == '0' && (d[1] == 'x' || d[1] == 'X')))
        return 0.0f;
    const double v = std::strtod(s, nullptr);
    if (std::isnan(v))
        return 0.0f;
    // Clamped while still a double, since converting a value outside float's range is undefined.
    // For "1e400" strtod gives infinity, which becomes FLT_MAX here.
    return float(std::clamp(v, double(-FLT_MAX), double(FLT_MAX)));
}

CFilterPage::CFilterPage(TSettingsSection<FilterSettings>& settings, CControllerSession* session,
                         const CSonarDescription* description, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_session(session), m_description(description)
{
    const FilterSettings r = m_settings.Get();
    m_limits = {SaneLimit(r.minRange), SaneLimit(r.maxRange), SaneLimit(r.minDepth), SaneLimit(r.maxDepth)};
    BuildControls();
    m_enable->setEnabled(false);
    for (QLineEdit* e : m_edits)
        e->setEnabled(false);
    m_update->setEnabled(false);
}

void CFilterPage::BuildControls()
{
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Filters (units in meters)"), this);
    outer->addWidget(group);
    outer->addStretch(1);
    auto* grid = new QGridLayout(group);
    m_enable = new QCheckBox(QStringLiteral("Enable Filters"), group);
    m_enable->setObjectName(QString::number(FilterId::Enable));
    grid->addWidget(m_enable, 0, 0, 1, 4);
    const char* labels[4] = {"Min Range", "Max Range", "Min Depth", "Max Depth"};
    for (int i = 0; i < 4; ++i)
    {
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QString::number(EditIds[i]));
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
        edit->setFixedWidth(110);
        // Digits only as typed; a text written by the page (a point, a sign) stays as it is.
        edit->installEventFilter(this);
        m_edits[size_t(i)] = edit;
        grid->addWidget(new QLabel(QString::fromLatin1(labels[i]), group), 1, i);
        grid->addWidget(edit, 2, i);
        // Filled before textChanged is connected, so a saved limit is not rounded to what the
        // field shows: 12.34 appears as 12.3 and stays 12.34 in m_limits until the text changes.
        edit->setText(OneDecimal(m_limits[size_t(i)]));
        const Limit which = Limit(i);
        connect(edit, &QLineEdit::textChanged, this, [this, which] { OnEdited(which); });
    }
    m_update = MakeUpdateButton(FilterId::Update, group);
    grid->addWidget(m_update, 3, 3, Qt::AlignRight);
    grid->setColumnStretch(4, 1);
    connect(m_enable, &QCheckBox::clicked, this, &CFilterPage::OnEnableFilters);
    connect(m_update, &QPushButton::clicked, this, &CFilterPage::OnUpdate);

    auto* hidden = new QPushButton(QStringLiteral("OK"), this);
    hidden->setObjectName(QString::number(FilterId::Hidden));
    hidden->setEnabled(false);
    hidden->hide();
}

// Finds a control by its id, which BuildControls stored as the object name in decimal; null when
// no child has that name.
QWidget* CFilterPage::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

// Gives 0 when there is no usable maximum, and against 0 OnUpdate turns down every limit above
// zero.
double CFilterPage::SonarMaxRange() const
{
    double m = 0.0;
    if (!m_description)
        return 0.0;
    // A maximum that is not a number counts as none.
    if (!m_description->GetRangeMax(&m) || !std::isfinite(m))
        return 0.0;
    return m;
}

void CFilterPage::EnableEditing()
{
    m_enable->setEnabled(true);
    for (QLineEdit* e : m_edits)
        e->setEnabled(true);
    m_update->setEnabled(true);
}

// Writing a field emits textChanged, so a reported 12.34 reaches m_limits and the settings record
// as 12.3. A value that is not finite leaves its field and limit alone. Nothing is saved to the
// settings here.
int CFilterPage::ShowFilters(float minRange, float maxRange, float minDepth, float maxDepth, int on)
{
    const float values[4] = {minRange, maxRange, minDepth, maxDepth};
    for (int i = 0; i < 4; ++i)
        if (std::isfinite(values[i]))
            m_edits[size_t(i)]->setText(OneDecimal(values[i]));
    // setChecked does not emit clicked, so OnEnableFilters does not run and the fields have to be
    // switched here.
    m_enable->setChecked(on != 0);
    for (QLineEdit* e : m_edits)
        e->setEnabled(on != 0);
    return 1;
}

// An emptied field counts as 0, because LeadingNumber finds no digit in it.
void CFilterPage::OnEdited(Limit which)
{
    m_limits[size_t(which)] = LeadingNumber(m_edits[size_t(which)]->text());
    StoreField(which);
}

void CFilterPage::StoreField(Limit which)
{
    const float v = m_limits[size_t(which)];
    m_settings.Change(
        [which, v](FilterSettings& f)
        {
            switch (which)
            {
            case MinRange:
                f.minRange = v;
                break;
            case MaxRange:
                f.maxRange = v;
                break;
            case MinDepth:
                f.minDepth = v;
                break;
            case MaxDepth:
                f.maxDepth = v;
                break;
            }
        });
}

void CFilterPage::OnEnableFilters()
{
    for (QLineEdit* e : m_edits)
        e->setEnabled(m_enable->isChecked());
}

// Only the text is written; the textChanged signal carries the new value on to m_limits and the
// record.
void CFilterPage::Correct(Limit which, double value)
{
    m_edits[size_t(which)]->setText(OneDecimal(value));
}

void CFilterPage::OnUpdate()
{
    const double m = SonarMaxRange();
    const double minRange = m_limits[MinRange], maxRange = m_limits[MaxRange];
    const double minDepth = m_limits[MinDepth], maxDepth = m_limits[MaxDepth];
    struct Check
    {
        bool fails;
        const char* message;
        Limit edit;
        double correction;
    } const checks[] = {
        {maxRange < minRange, MaxRangeBelowMin, MaxRange, m},
        {maxRange > m, MaxRangeAboveSonar, MaxRange, m},
        {minRange > m, MinRangeAboveSonar, MinRange, m},
        {minRange < 0, MinRangeBelowZero, MinRange, 0.0},
        {maxDepth < minDepth, MaxDepthBelowMin, MaxDepth, m},
        {maxDepth > m, MaxDepthAboveSonar, MaxDepth, m},
        {minDepth > m, MinDepthAboveSonar, MinDepth, m},
        {minDepth < 0, MinDepthBelowZero, MinDepth, 0.0},
    };
    for (const Check& c : checks)
        if (c.fails)
        {
            platform::MessageBox(this, QString::fromLatin1(c.message));
            Correct(c.edit, c.correction);
            return;
        }
    if (m_session)
    {
        m_session->RangeDepthFilters(m_device, m_limits[MinRange], m_limits[MaxRange], m_limits[MinDepth],
                                     m_limits[MaxDepth]);
        m_session->BottomDetectFlags(m_device, m_enable->isChecked() ? FiltersOn : 0u);
    }
}

// Watches the four fields. Keys without text, such as the arrows, and unprintable ones such as
// Backspace pass, and so do Ctrl and Alt combinations. Pasted text can therefore hold any
// characters, which LeadingNumber has to cope with.
bool CFilterPage::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress)
    {
        const auto* key = static_cast<QKeyEvent*>(e);
        const QString text = key->text();
        // As the platform's number edits: a typed character that is not a digit is refused.
        if (!text.isEmpty() && text[0].isPrint() && !text[0].isDigit() &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return true;
    }
    return QWidget::eventFilter(watched, e);
}

void CFilterPage::keyPressEvent(QKeyEvent* e)
{
    if (!SwallowClosingKey(e))
        QWidget::keyPressEvent(e);
}
