#ifndef TESTS_SETTINGS_MEMORYSTORE_H
#define TESTS_SETTINGS_MEMORYSTORE_H

#include "settings/kelsettingsproxy.h"

#include <QMap>
#include <QStringList>
#include <QVariant>

// A store that keeps its values in memory and records every call, so a test can see which
// store the registry asked for what. Unless comparesValues is set, it cannot tell whether it
// keeps a value, so the registry writes every value to it.
class MemoryStore : public kel::KelSettingsProxy
{
public:
    bool keeps(const QString &key, const QVariant &value) override
    {
        if (!comparesValues)
            return false;
        calls.append("keeps " + key);
        return values.contains(key) && values.value(key) == value;
    }
    void setValue(const QString &key, const QVariant &value) override
    {
        calls.append("set " + key);
        if (locked)
            return;
        writes.append(value);
        values[key] = value;
    }
    bool lastWriteWasLocked() const override { return locked; }
    QVariant value(const QString &key, const QVariant &defaultValue) override
    {
        calls.append("get " + key);
        return values.value(key, defaultValue);
    }
    int beginReadArray(const QString &prefix) override
    {
        calls.append("beginRead " + prefix);
        return 0;
    }
    void beginWriteArray(const QString &prefix, int) override
    {
        calls.append("beginWrite " + prefix);
    }
    void setArrayIndex(int index) override { calls.append("index " + QString::number(index)); }
    void endArray() override { calls.append("end"); }
    void remove(const QString &key) override
    {
        calls.append("remove " + key);
        values.remove(key);
    }

    QMap<QString, QVariant> values;
    QStringList calls;
    QVariantList writes;
    bool comparesValues = false;
    // Refuses every write as a database would while another program holds its lock.
    bool locked = false;
};

#endif // TESTS_SETTINGS_MEMORYSTORE_H
