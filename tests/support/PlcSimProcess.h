// The PLC simulator as a process of the test's own, on a loopback port, for the end-to-end tests.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

class CPlcSim
{
public:
    // extraArgs follow the port and the data root on plcsim's command line.
    explicit CPlcSim(QString dataRoot, QStringList extraArgs = {QStringLiteral("--no-alarms")})
        : m_dataRoot(std::move(dataRoot)), m_extraArgs(std::move(extraArgs))
    {
    }
    ~CPlcSim() { Kill(); }

    // Starts plcsim on port (0: a free one) and waits until it listens.
    bool Start(unsigned port = 0)
    {
        m_process.setProgram(QStringLiteral(MARL_BINARY_DIR "/plcsim/plcsim"));
        m_process.setArguments(QStringList{"--port", QString::number(port), "--data-root", m_dataRoot} +
                               m_extraArgs);
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return false;
        QByteArray out;
        const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
        for (int i = 0; i < 100; ++i)
        {
            m_process.waitForReadyRead(100);
            out += m_process.readAllStandardOutput();
            const auto m = listening.match(QString::fromLatin1(out));
            if (m.hasMatch())
            {
                m_port = m.captured(1).toUInt();
                return true;
            }
        }
        return false;
    }
    void Kill()
    {
        if (m_process.state() != QProcess::NotRunning)
        {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    unsigned Port() const { return m_port; }

private:
    QString m_dataRoot;
    QStringList m_extraArgs;
    QProcess m_process;
    unsigned m_port = 0;
};
