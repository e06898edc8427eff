#include "settings/kelsettings.h"

#include "settings/kelqtsettingsproxy.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaMethod>
#include <QSignalMapper>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace kel {

namespace {

// A default that means "no default": invalid, or a null text or byte array (Qt 6 no longer
// counts those as null variants, but a null text declares no default just the same).
bool isNullDefault(const QVariant &value)
{
    if (value.isNull())
        return true;
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString().isNull();
    case QMetaType::QByteArray:
        return value.toByteArray().isNull();
    default:
        return false;
    }
}

// How a bound widget is shown and read, chosen by the exact class name of its meta-object.
enum class WidgetKind
{
    Other,
    LineEdit,
    Button,
    ComboBox,
    SpinBox
};

WidgetKind kindOf(const QObject *widget)
{
    const QByteArray name = widget->metaObject()->className();
    if (name == "QLineEdit" || name == "RangeLineEdit")
        return WidgetKind::LineEdit;
    if (name == "QCheckBox" || name == "QRadioButton")
        return WidgetKind::Button;
    if (name == "QComboBox")
        return WidgetKind::ComboBox;
    if (name == "QSpinBox")
        return WidgetKind::SpinBox;
    return WidgetKind::Other;
}

// The property that holds a bound widget's value and the signal that tells it changed. The
// class name picks the kind; inherits() makes sure the object really is one of those classes
// before a property of theirs is touched.
struct WidgetAccess
{
    const char *base;
    const char *property;
    const char *changed;
};

WidgetAccess accessOf(WidgetKind kind)
{
    switch (kind) {
    case WidgetKind::LineEdit:
        return {"QLineEdit", "text", "textChanged(QString)"};
    case WidgetKind::Button:
        return {"QAbstractButton", "checked", "toggled(bool)"};
    case WidgetKind::ComboBox:
        return {"QComboBox", "currentIndex", "currentIndexChanged(int)"};
    case WidgetKind::SpinBox:
        return {"QSpinBox", "value", "valueChanged(int)"};
    case WidgetKind::Other:
        break;
    }
    return {nullptr, nullptr, nullptr};
}

} // namespace

KelSettings::KelSettings(const QString &organization, const QString &application)
    : QObject(nullptr), mapper_(nullptr)
{
    stores_.append(new KelQtSettingsProxy(organization, application));
    mapper_ = new QSignalMapper(this);
    connect(mapper_, &QSignalMapper::mappedInt, this, &KelSettings::settingChanged);
    retryTimer_ = new QTimer(this);
    retryTimer_->setSingleShot(true);
    retryTimer_->setInterval(retryInterval);
    connect(retryTimer_, &QTimer::timeout, this, [this] { writePending(false); });
}

KelSettings::~KelSettings()
{
    // The mapper is a child and goes with the QObject; the stores belong to the registry.
    qDeleteAll(stores_);
}

QString KelSettings::elementKey(const QString &key, int position)
{
    if (key.isEmpty())
        return QString();
    return key + QLatin1Char('/') + QString::number(position);
}

QVariant KelSettings::value(int id) const
{
    const auto key = keys_.constFind(id);
    if (key == keys_.constEnd())
        return QVariant(QString());
    for (const PendingWrite &write : pending_) {
        if (write.key == *key)
            return write.value;
    }
    return storeFor(id)->value(*key, defaults_.value(id));
}

QVariant KelSettings::value(int id, int position) const
{
    if (position == -1)
        return value(id);
    const auto key = keys_.constFind(id);
    if (key == keys_.constEnd())
        return QVariant(QString());
    const QString element = elementKey(*key, position);
    for (const PendingWrite &write : pending_) {
        if (write.key == element)
            return write.value;
    }
    return storeFor(id)->value(element, defaults_.value(id));
}

bool KelSettings::boolValue(int id) const
{
    return value(id).toBool();
}

QVariant KelSettings::defaultValue(int id) const
{
    return defaults_.value(id);
}

void KelSettings::setValue(int id, const QVariant &value)
{
    const QString key = keys_.value(id);
    if (key.isEmpty())
        return;
    // Each write to the database store is a transaction of its own; an equal value is
    // left alone.
    write(storeFor(id), key, value);
}

void KelSettings::setValue(int id, int position, const QVariant &value)
{
    if (position == -1) {
        setValue(id, value);
        return;
    }
    const QString key = elementKey(keys_.value(id), position);
    if (key.isEmpty())
        return;
    write(storeFor(id), key, value);
}

void KelSettings::write(KelSettingsProxy *store, const QString &key, const QVariant &value)
{
    // Behind an edit the store refused, this one waits its turn: written in order, and
    // without a second wait for the same lock.
    if (hasPendingFor(store)) {
        keepPending(store, key, value);
        return;
    }
    if (store->keeps(key, value))
        return;
    store->setValue(key, value);
    if (store->lastWriteWasLocked())
        keepPending(store, key, value);
}

void KelSettings::keepPending(KelSettingsProxy *store, const QString &key, const QVariant &value)
{
    for (int i = 0; i < pending_.size(); ++i) {
        if (pending_.at(i).key == key && pending_.at(i).store == store) {
            pending_.removeAt(i);
            break;
        }
    }
    pending_.append({store, key, value});
    if (!retryTimer_->isActive())
        retryTimer_->start();
}

bool KelSettings::hasPendingFor(const KelSettingsProxy *store) const
{
    for (const PendingWrite &write : pending_) {
        if (write.store == store)
            return true;
    }
    return false;
}

bool KelSettings::hasPendingWrite(int id) const
{
    const QString key = keys_.value(id);
    if (key.isEmpty())
        return false;
    const QString elementPrefix = key + QLatin1Char('/');
    for (const PendingWrite &write : pending_) {
        if (write.key == key || write.key.startsWith(elementPrefix))
            return true;
    }
    return false;
}

bool KelSettings::writePending(bool waitForLock)
{
    for (KelSettingsProxy *store : std::as_const(stores_)) {
        QList<QPair<QString, QVariant>> values;
        for (const PendingWrite &write : std::as_const(pending_)) {
            if (write.store == store)
                values.append({write.key, write.value});
        }
        if (values.isEmpty() || !store->setValues(values, waitForLock))
            continue;
        pending_.removeIf([store](const PendingWrite &write) { return write.store == store; });
    }
    if (pending_.isEmpty())
        retryTimer_->stop();
    else if (!retryTimer_->isActive())
        retryTimer_->start();
    return pending_.isEmpty();
}

void KelSettings::rewriteValue(int id, const QVariant &value)
{
    const QString key = keys_.value(id);
    if (key.isEmpty())
        return;
    storeFor(id)->setValue(key, value);
}

void KelSettings::setDirOfPath(int id, const QString &filePath)
{
    if (filePath.isEmpty())
        return;
    setValue(id, QFileInfo(filePath).dir().absolutePath());
}

void KelSettings::addStore(KelSettingsProxy *store)
{
    if (!store)
        return;
    stores_.removeAll(store);
    stores_.append(store);
}

void KelSettings::replaceStore(KelSettingsProxy *earlier, KelSettingsProxy *store)
{
    const qsizetype at = stores_.indexOf(earlier);
    if (!store || at < 0 || earlier == store || stores_.contains(store))
        return;
    pending_.removeIf([earlier](const PendingWrite &write) { return write.store == earlier; });
    stores_[at] = store;
    for (auto it = storeOf_.begin(); it != storeOf_.end(); ++it) {
        if (it.value() == earlier)
            it.value() = store;
    }
    delete earlier;
}

void KelSettings::removeStore(KelSettingsProxy *store)
{
    // The per-user store, the first, is the registry's for good.
    const qsizetype at = stores_.indexOf(store);
    if (at <= 0)
        return;
    pending_.removeIf([store](const PendingWrite &write) { return write.store == store; });
    for (auto it = storeOf_.begin(); it != storeOf_.end();) {
        if (it.value() == store) {
            keys_.remove(it.key());
            defaults_.remove(it.key());
            it = storeOf_.erase(it);
        } else {
            ++it;
        }
    }
    stores_.removeAt(at);
    delete store;
}

KelSettingsProxy *KelSettings::storeFor(int id) const
{
    return storeOf_.value(id, stores_.last());
}

void KelSettings::emptyHook() {}

void KelSettings::storeMissingDefaults()
{
    for (auto it = defaults_.constBegin(); it != defaults_.constEnd(); ++it) {
        const QString key = keys_.value(it.key());
        if (key.isEmpty())
            continue;
        // Ask the store itself: value() would answer with the default.
        if (!storeFor(it.key())->value(key, QVariant()).isValid())
            setValue(it.key(), it.value());
    }
}

void KelSettings::resetToDefaults()
{
    pending_.clear();
    retryTimer_->stop();
    for (auto it = keys_.constBegin(); it != keys_.constEnd(); ++it) {
        // An empty key names no entry; QSettings would take it for "everything".
        if (!it.value().isEmpty())
            storeFor(it.key())->remove(it.value());
    }
}

void KelSettings::resetToDefaults(const QList<int> &ids)
{
    for (int id : ids) {
        const QString key = keys_.value(id);
        if (key.isEmpty())
            continue;
        // A list setting waits with one entry per element, "key/position".
        const QString elementPrefix = key + QLatin1Char('/');
        pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                      [&](const PendingWrite &write) {
                                          return write.key == key ||
                                                 write.key.startsWith(elementPrefix);
                                      }),
                       pending_.end());
        storeFor(id)->remove(key);
    }
    if (pending_.isEmpty())
        retryTimer_->stop();
}

void KelSettings::bindListWidget(QObject *widget, int id, int position, bool disconnectFirst)
{
    // The mapping number must stay an int and split back into this id and position.
    if (id < 1 || id >= listMultiplier_ || position < 0 || position >= listMultiplier_)
        return;
    const qint64 mapping = qint64(id) * listMultiplier_ + position;
    if (mapping > std::numeric_limits<int>::max())
        return;
    connectWidget(widget, int(mapping), value(id, position), disconnectFirst);
}

void KelSettings::connectWidget(QObject *widget, int mapping, const QVariant &value,
                                bool disconnectFirst)
{
    if (!widget)
        return;
    // Disconnect before registering: the mapper watches the widget's destroyed() signal to
    // forget it, and that connection must survive.
    if (disconnectFirst)
        widget->disconnect();
    mapper_->setMapping(widget, mapping);

    const WidgetKind kind = kindOf(widget);
    const WidgetAccess access = accessOf(kind);
    if (!access.base || !widget->inherits(access.base))
        return;
    const QMetaObject *meta = widget->metaObject();
    const QMetaMethod changed =
        meta->method(meta->indexOfSignal(QMetaObject::normalizedSignature(access.changed)));
    const QMetaMethod map = mapper_->metaObject()->method(
        mapper_->metaObject()->indexOfSlot(QMetaObject::normalizedSignature("map()")));
    connect(widget, changed, mapper_, map);
    switch (kind) {
    case WidgetKind::LineEdit:
        widget->setProperty(access.property, value.toString());
        break;
    case WidgetKind::Button:
        widget->setProperty(access.property, value.toBool());
        break;
    case WidgetKind::ComboBox: {
        // An index beyond the items is ignored (the combo box would otherwise clear itself
        // and write -1 back to the setting).
        const int index = value.toInt();
        if (index >= -1 && index < widget->property("count").toInt())
            widget->setProperty(access.property, index);
        break;
    }
    case WidgetKind::SpinBox:
        widget->setProperty(access.property, value.toInt());
        break;
    case WidgetKind::Other:
        break;
    }
}

void KelSettings::bindWidget(QObject *widget, int id, bool disconnectFirst)
{
    // Larger numbers would be read back as list elements.
    if (id < 0 || id >= listMultiplier_)
        return;
    connectWidget(widget, id, value(id), disconnectFirst);
}

void KelSettings::unbindWidget(QObject *widget)
{
    if (widget)
        mapper_->removeMappings(widget);
}

void KelSettings::settingChanged(int mapping)
{
    int id = mapping;
    int position = -1;
    if (mapping >= listMultiplier_) {
        id = mapping / listMultiplier_;
        position = mapping % listMultiplier_;
    }
    QObject *widget = mapper_->mapping(mapping);
    if (!widget)
        return;

    // The class name chooses how to read the widget; inherits() makes sure it really is one.
    const WidgetAccess access = accessOf(kindOf(widget));
    if (!access.base || !widget->inherits(access.base))
        return;
    const QVariant content = widget->property(access.property);
    if (!content.isValid())
        return;
    setValue(id, position, content);
}

void KelSettings::addSetting(int id, const QString &key, QVariant defaultValue)
{
    keys_[id] = key;
    storeOf_[id] = stores_.last();
    if (!isNullDefault(defaultValue))
        defaults_[id] = defaultValue;
}

} // namespace kel
