#ifndef KEL_KELSETTINGS_H
#define KEL_KELSETTINGS_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

class QSignalMapper;
class QTimer;
class QWidget;

namespace kel {

class KelSettingsProxy;

// The registry of persistent settings. Each setting is named by a small integer id, has a
// text key under which it is stored, may have a default, and lives in exactly one store:
// the store that was current (the last one added) when the setting was declared. The
// per-user QSettings store is created by the constructor; subclasses add further stores with
// addStore() and declare their settings with addSetting().
//
// Form widgets can be bound to settings: binding shows the setting's value in the widget and
// from then on writes every change of the widget straight back to the setting. A write that
// would leave the store as it is does not reach the store at all.
//
// Ids are 0 or more and below listMultiplier_; element p of a list setting with id n (n >= 1)
// is bound under the mapping number n * listMultiplier_ + p.
class KelSettings : public QObject
{
    Q_OBJECT

public:
    KelSettings(const QString &organization, const QString &application);
    ~KelSettings() override;

    // The setting's value, or its default when the store holds none. An undeclared id reads
    // as a null text (empty, 0, false).
    QVariant value(int id) const;
    // Element `position` of a list setting, stored under "<key>/<position>". Position -1
    // reads the whole setting.
    QVariant value(int id, int position) const;
    bool boolValue(int id) const;
    // The declared default, or an invalid QVariant.
    QVariant defaultValue(int id) const;
    // Writes the value to the setting's store; ignored for an undeclared id or an empty key,
    // and skipped when the store already keeps this value (see KelSettingsProxy::keeps()),
    // so that showing a stored value in a bound widget writes nothing back.
    void setValue(int id, const QVariant &value);
    // Writes one element of a list setting; position -1 writes the whole setting.
    void setValue(int id, int position, const QVariant &value);
    // Stores the absolute path of the folder that holds filePath (used to remember the last
    // folder of a file dialog). An empty path stores nothing.
    void setDirOfPath(int id, const QString &filePath);
    // Appends a store and makes it current: settings declared from now on live in it. The
    // registry takes ownership of the store.
    void addStore(KelSettingsProxy *store);
    // Puts the store in the place of an earlier one: the settings that lived in the earlier
    // store live in the new one from now on, and edits still waiting for the earlier store
    // are dropped. The earlier store is deleted; the registry owns the new one.
    void replaceStore(KelSettingsProxy *earlier, KelSettingsProxy *store);
    // Deletes the store and forgets the settings that lived in it and edits waiting for it:
    // they read as undeclared until they are declared again.
    void removeStore(KelSettingsProxy *store);
    // The store of the setting; for an undeclared id, the current store.
    KelSettingsProxy *storeFor(int id) const;

    virtual void emptyHook();
    // Writes the default of every setting that has one but holds no stored value.
    virtual void storeMissingDefaults();
    // Removes every declared setting from its store, so that all read as their defaults.
    // Edits still waiting to be written are dropped.
    virtual void resetToDefaults();
    // Removes only these settings from their stores (and their edits still waiting to be
    // written), so that they read as their defaults; every other setting keeps its value.
    void resetToDefaults(const QList<int> &ids);
    virtual void bindListWidget(QObject *widget, int id, int position,
                                bool disconnectFirst = false);
    // Registers the widget under the mapping number, connects its change signal and shows
    // the value. Recognised classes: QLineEdit, QCheckBox, QRadioButton, QComboBox, QSpinBox
    // and RangeLineEdit (a line edit); others are registered but neither shown nor written.
    // Widgets are reached through their meta-objects (class, property, signal), so the
    // settings need no widget library of their own.
    virtual void connectWidget(QObject *widget, int mapping, const QVariant &value,
                               bool disconnectFirst);
    virtual void bindWidget(QObject *widget, int id, bool disconnectFirst = false);
    // Forgets the widget's mapping; its changes no longer reach a setting.
    virtual void unbindWidget(QObject *widget);

public slots:
    // Writes the current content of the widget bound under the mapping number.
    virtual void settingChanged(int mapping);

public:
    // Declares (or redeclares) a setting in the current store. A null default keeps an
    // earlier default of the id.
    virtual void addSetting(int id, const QString &key, QVariant defaultValue);

    // Message of the last failure that a subclass wants shown.
    QString lastError;

    // Edits that their store refused (a database that another program has locked) are kept:
    // value() shows them, and they are written, in order, as soon as the store takes them.
    // Until then every later edit for that store waits behind them, without waiting for the
    // lock again. A retry runs every retryInterval, never waiting for a lock.
    bool hasPendingWrites() const { return !pending_.isEmpty(); }
    // Whether an edit of the setting (or of an element of it) is among them.
    bool hasPendingWrite(int id) const;
    // Tries to write the kept edits now, waiting for a lock (up to the store's time-out)
    // when waitForLock is true. True when none is left.
    bool writePending(bool waitForLock);
    static constexpr int retryInterval = 1000; // ms

protected:
    // Writes the value to the setting's store even when the store already keeps it; ignored
    // for an undeclared id or an empty key.
    void rewriteValue(int id, const QVariant &value);

    // The key of a list element: "<key>/<position>"; empty for an empty key.
    static QString elementKey(const QString &key, int position);

    QMap<int, QString> keys_;
    QMap<int, QVariant> defaults_;
    QSignalMapper *mapper_;
    const int listMultiplier_ = 1000000;
    QMap<int, KelSettingsProxy *> storeOf_;
    QList<KelSettingsProxy *> stores_;

private:
    // Writes the value unless the store keeps it already; keeps it if the store refuses.
    void write(KelSettingsProxy *store, const QString &key, const QVariant &value);
    void keepPending(KelSettingsProxy *store, const QString &key, const QVariant &value);
    bool hasPendingFor(const KelSettingsProxy *store) const;

    struct PendingWrite
    {
        KelSettingsProxy *store;
        QString key;
        QVariant value;
    };
    // In the order of the edits, one entry per key.
    QList<PendingWrite> pending_;
    QTimer *retryTimer_ = nullptr;
};

} // namespace kel

#endif // KEL_KELSETTINGS_H
