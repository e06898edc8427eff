#ifndef KEL_KELSETTINGSPROXY_H
#define KEL_KELSETTINGSPROXY_H

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace kel {

// A place where settings persist: the per-user QSettings store or the database store. The
// operations mirror QSettings; keys are plain texts and values travel as QVariant.
class KelSettingsProxy
{
public:
    virtual ~KelSettingsProxy();

    // Stores the value under the key, replacing an earlier one.
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    // The stored value, or defaultValue when the key has none.
    virtual QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) = 0;
    // Starts reading an array of entries under the prefix; returns its size.
    virtual int beginReadArray(const QString &prefix) = 0;
    // Starts writing an array under the prefix.
    virtual void beginWriteArray(const QString &prefix, int size = -1) = 0;
    // Selects the array entry that following reads and writes address.
    virtual void setArrayIndex(int index) = 0;
    // Ends the array started by beginReadArray or beginWriteArray.
    virtual void endArray() = 0;
    // Deletes the stored value of the key.
    virtual void remove(const QString &key) = 0;
    // Whether the store already keeps this value under the key, in the form it would keep it
    // if it were written now: writing it would change nothing. A store that cannot tell
    // answers false, so that every value is written.
    virtual bool keeps(const QString &key, const QVariant &value);
    // Whether the last setValue() failed because another program holds a lock on the store
    // (a database): the same write can succeed once the lock is gone.
    virtual bool lastWriteWasLocked() const;
    // Stores the (key, value) pairs in order, all or none; false when another program's lock
    // kept them out (nothing is then written). With waitForLock false, a store that meets another
    // program's lock gives up at once instead of waiting for it.
    virtual bool setValues(const QList<QPair<QString, QVariant>> &values, bool waitForLock);
};

} // namespace kel

#endif // KEL_KELSETTINGSPROXY_H
