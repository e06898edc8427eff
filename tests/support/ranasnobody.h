#ifndef TESTSUPPORT_RANASNOBODY_H
#define TESTSUPPORT_RANASNOBODY_H

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QTest>

#include <unistd.h>

// As root, runs the current test function's current row again in a process of user nobody
// and reports its outcome (a skip when that user cannot run this program); true then, and the
// caller returns. False when the row is to run here: not root.
inline bool ranAsNobody()
{
    if (geteuid() != 0)
        return false;
    // The function, and its row when it has rows.
    QString selection = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        selection += QLatin1Char(':') + QString::fromLatin1(QTest::currentDataTag());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                 QStringLiteral("--clear-groups"), QStringLiteral("--"),
                 QCoreApplication::applicationFilePath(), selection});
    if (!child.waitForStarted()) {
        QTest::qSkip("running as root and setpriv is not available to become another user",
                     __FILE__, __LINE__);
        return true;
    }
    if (!child.waitForFinished(120000)) {
        QTest::qFail("the run as user nobody did not finish", __FILE__, __LINE__);
        return true;
    }
    const QByteArray output = child.readAll();
    // setpriv's own exit codes when the program cannot be run as that user.
    if (child.exitCode() == 126 || child.exitCode() == 127) {
        QTest::qSkip("running as root, and user nobody cannot run this test program", __FILE__,
                     __LINE__);
        return true;
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        QTest::qFail(output.constData(), __FILE__, __LINE__);
    else if (output.contains("\nSKIP "))
        // A row skipped there is not a pass here.
        QTest::qSkip(output.constData(), __FILE__, __LINE__);
    return true;
}

#endif // TESTSUPPORT_RANASNOBODY_H
