#include "netutils/QvCommand.h"

const char* QvCommandName(QvCommand code)
{
    switch (code)
    {
    case QvCommand::Subscribe:
        return "Subscribe";
    case QvCommand::Unsubscribe:
        return "Unsubscribe";
    case QvCommand::PingEnable:
        return "PingEnable";
    case QvCommand::SetRange:
        return "SetRange";
    case QvCommand::TxPower:
        return "TxPower";
    case QvCommand::SetPulse:
        return "SetPulse";
    case QvCommand::PulseWidth:
        return "PulseWidth";
    case QvCommand::RxGain:
        return "RxGain";
    case QvCommand::MaxPingRate:
        return "MaxPingRate";
    case QvCommand::SetDuration:
        return "SetDuration";
    case QvCommand::RangeDepthFilters:
        return "RangeDepthFilters";
    case QvCommand::BottomDetectFlags:
        return "BottomDetectFlags";
    case QvCommand::GetPulseFiles:
        return "GetPulseFiles";
    case QvCommand::Status:
        return "Status";
    case QvCommand::Reset:
        return "Reset";
    case QvCommand::Shutdown:
        return "Shutdown";
    case QvCommand::QueryCapabilities:
        return "QueryCapabilities";
    case QvCommand::QueryParameters:
        return "QueryParameters";
    case QvCommand::QueryRemoteSettings:
        return "QueryRemoteSettings";
    case QvCommand::Logging:
        return "Logging";
    case QvCommand::LoggingSetupQuery:
        return "LoggingSetupQuery";
    case QvCommand::LoggingSetup:
        return "LoggingSetup";
    case QvCommand::SwitchFileName:
        return "SwitchFileName";
    case QvCommand::SetPath:
        return "SetPath";
    case QvCommand::Alarm:
        return "Alarm";
    case QvCommand::ReportAlarms:
        return "ReportAlarms";
    case QvCommand::Version:
        return "Version";
    case QvCommand::Load:
        return "Load";
    case QvCommand::Save:
        return "Save";
    case QvCommand::Verbose:
        return "Verbose";
    case QvCommand::Modules:
        return "Modules";
    case QvCommand::RunList:
        return "RunList";
    case QvCommand::Add:
        return "Add";
    case QvCommand::Remove:
        return "Remove";
    case QvCommand::Report:
        return "Report";
    case QvCommand::Port:
        return "Port";
    case QvCommand::AutoHealthCheck:
        return "AutoHealthCheck";
    case QvCommand::Health:
        return "Health";
    }
    return "?";
}

CQvCommandReader::CQvCommandReader(const unsigned char* payload, size_t length)
    : m_p(payload), m_length(payload ? length : 0)
{
    if (m_length >= 8)
    {
        m_code = QvGetU32(m_p);
        m_id = QvGetU32(m_p + 4);
        m_valid = true;
    }
    else
    {
        m_pos = m_length;
        m_failed = true;
    }
}

uint32_t CQvCommandReader::U32()
{
    if (m_failed || m_length - m_pos < 4)
    {
        m_failed = true;
        return 0;
    }
    uint32_t v = QvGetU32(m_p + m_pos);
    m_pos += 4;
    return v;
}

int32_t CQvCommandReader::I32()
{
    return int32_t(U32());
}

float CQvCommandReader::F32()
{
    if (m_failed || m_length - m_pos < 4)
    {
        m_failed = true;
        return 0.0f;
    }
    float v = QvGetF32(m_p + m_pos);
    m_pos += 4;
    return v;
}

std::string CQvCommandReader::Text()
{
    uint32_t n = U32();
    if (m_failed || n > QV_MAX_COMMAND_TEXT || n > m_length - m_pos)
    {
        m_failed = true;
        return {};
    }
    std::string s(reinterpret_cast<const char*>(m_p + m_pos), n);
    m_pos += n;
    return s;
}
