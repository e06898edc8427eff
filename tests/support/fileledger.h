#ifndef FILELEDGER_H
#define FILELEDGER_H

// A ledger file of its own for one test function: a new temporary folder, the file "skrdb" in
// it opened through the application's database manager, and its takes model. Header only; the
// test links the ledger library.

#include "ledger/skrdbmgr.h"
#include "ledger/takemodel.h"

#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class FileLedger
{
public:
    // From a test's init(): a failure fails the test. Every warning about a connection still
    // in use, a duplicate or closed connection or a failed query fails the test too: they are
    // the signs of a connection handled wrongly.
    void open()
    {
        QTest::failOnWarning(QRegularExpression(
            QStringLiteral("still in use|duplicate connection|not open|QSqlQuery")));
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        manager_ = std::make_unique<SKRDbMgr>();
        QCOMPARE(manager_->open(path().toUtf8()), 0);
        takes_ = dynamic_cast<TakeModel *>(manager_->model(SKRDbMgr::TAKES_MODEL));
        QVERIFY(takes_);
    }

    // From cleanup(): the manager closes the file before the folder goes.
    void close()
    {
        takes_ = nullptr;
        manager_.reset();
        dir_.reset();
    }

    QString path() const { return dir_->filePath(QStringLiteral("skrdb")); }
    SKRDbMgr *manager() const { return manager_.get(); }
    TakeModel *takes() const { return takes_; }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<SKRDbMgr> manager_;
    TakeModel *takes_ = nullptr;
};

#endif // FILELEDGER_H
