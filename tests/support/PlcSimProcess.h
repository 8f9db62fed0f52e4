// plcsim as a child process on a free loopback port, for tests that talk to it over the real link.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

class CPlcSimProcess
{
public:
    ~CPlcSimProcess() { Stop(); }

    // Starts plcsim on port (0: a free one) with the given options; true once it says where it listens.
    // program: another plcsim than the build's.
    bool Start(const QStringList& options, unsigned port = 0, const QString& program = {})
    {
        m_process.setProgram(program.isEmpty() ? QStringLiteral(MARL_BINARY_DIR "/plcsim/plcsim") : program);
        m_process.setArguments(QStringList{"--port", QString::number(port)} + options);
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return false;
        const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
        QByteArray out;
        while (m_process.waitForReadyRead(5000))
        {
            out += m_process.readAllStandardOutput();
            const QRegularExpressionMatch m = listening.match(QString::fromLatin1(out));
            if (m.hasMatch())
            {
                m_port = m.captured(1).toUInt();
                return true;
            }
        }
        return false;
    }
    void Stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
        {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    // The controller vanishing, as a crash or a cut cable would look.
    void Kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    unsigned Port() const { return m_port; }
    // What it has said on standard error so far.
    QString ErrorOutput()
    {
        m_error += QString::fromLocal8Bit(m_process.readAllStandardError());
        return m_error;
    }

private:
    QProcess m_process;
    unsigned m_port = 0;
    QString m_error;
};
