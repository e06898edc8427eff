#ifndef KEL_KELQTSETTINGSPROXY_H
#define KEL_KELQTSETTINGSPROXY_H

#include "settings/kelsettingsproxy.h"

class QSettings;

namespace kel {

// The per-user settings store of the platform: one QSettings in user scope, native format.
// Every operation is forwarded unchanged to the QSettings operation of the same name;
// keeps() is answered from QSettings::value().
class KelQtSettingsProxy : public KelSettingsProxy
{
public:
    KelQtSettingsProxy(const QString &organization, const QString &application);
    ~KelQtSettingsProxy() override;
    KelQtSettingsProxy(const KelQtSettingsProxy &) = delete;
    KelQtSettingsProxy &operator=(const KelQtSettingsProxy &) = delete;

    void setValue(const QString &key, const QVariant &value) override;
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) override;
    int beginReadArray(const QString &prefix) override;
    void beginWriteArray(const QString &prefix, int size = -1) override;
    void setArrayIndex(int index) override;
    void endArray() override;
    void remove(const QString &key) override;
    // Whether QSettings already holds the value under the key. Bytes are compared byte for
    // byte. Texts, numbers and truth values compare by their text, which is what the file
    // keeps: a value read back from the file is a text, whatever type was written.
    bool keeps(const QString &key, const QVariant &value) override;

    // The QSettings object behind the store.
    QSettings *settings() const { return settings_; }

private:
    QSettings *settings_;
};

} // namespace kel

#endif // KEL_KELQTSETTINGSPROXY_H
