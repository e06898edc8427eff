// Binding form widgets to settings: what a bound widget shows, what it writes back, list
// element mapping numbers, rebinding and unbinding.
#include "settings/kelsettings.h"

#include "freshhome.h"
#include "memorystore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

// A line edit of a class the binding does not know by name.
class DerivedLineEdit : public QLineEdit
{
    Q_OBJECT
};

// A line edit under the one extra class name that the binding accepts.
class RangeLineEdit : public QLineEdit
{
    Q_OBJECT
};

namespace {

// Setting ids handed to addSetting. A list element's mapping number is id × 1000000 + position, so
// RANGE (1) at position 12 maps to 1000012, while SCALAR maps to its plain id 0.
enum
{
    SCALAR = 0,
    RANGE = 1
};

// The widget settings produce the test rows. The combo box gets three items, so only indexes 0 to
// 2 exist and a stored 7 leaves it at 0. The spin box range 0 to 10 makes a stored 50 clamp to 10.
// The date edit starts at 2000-01-01, so an unbound one still shows that date. An unknown kind
// gives nullptr, which the caller's QVERIFY rejects.
QWidget *makeWidget(const QString &kind)
{
    if (kind == "QLineEdit")
        return new QLineEdit;
    if (kind == "QCheckBox")
        return new QCheckBox;
    if (kind == "QRadioButton")
        return new QRadioButton;
    if (kind == "QComboBox") {
        auto *combo = new QComboBox;
        combo->addItems({"a", "b", "c"});
        return combo;
    }
    if (kind == "QSpinBox") {
        auto *spin = new QSpinBox;
        spin->setRange(0, 10);
        return spin;
    }
    if (kind == "QDateEdit")
        return new QDateEdit(QDate(2000, 1, 1));
    if (kind == "QDoubleSpinBox")
        return new QDoubleSpinBox;
    if (kind == "DerivedLineEdit")
        return new DerivedLineEdit;
    if (kind == "RangeLineEdit")
        return new RangeLineEdit;
    return nullptr;
}

// What the widget holds, in the widget's own terms.
QVariant contentOf(QWidget *widget)
{
    // QLineEdit is tried first, so DerivedLineEdit and RangeLineEdit are read as text too.
    // QAbstractButton covers both the check box and the radio button. Any other widget gives an
    // invalid QVariant.
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        return edit->text();
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->isChecked();
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return combo->currentIndex();
    if (auto *spin = qobject_cast<QSpinBox *>(widget))
        return spin->value();
    if (auto *date = qobject_cast<QDateEdit *>(widget))
        return date->date().toString(Qt::ISODate);
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(widget))
        return spin->value();
    return QVariant();
}

// "type:text" of each value, so that the type of a write is compared too.
QStringList describe(const QVariantList &values)
{
    // typeName gives names such as "QString", "bool" or "int", so an int 2 ("int:2") and a text
    // "2" ("QString:2") do not compare equal.
    QStringList result;
    for (const QVariant &v : values)
        result.append(QString::fromLatin1(v.typeName()) + ':' + v.toString());
    return result;
}

} // namespace

// Each test gets a new registry with a new MemoryStore, so no binding or stored value carries
// over. store_ is kept only to look at the values, writes and calls that the bound widgets cause.
class TestSettingsBinding : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<kel::KelSettings> registry_;
    MemoryStore *store_ = nullptr;

private slots:
    void init()
    {
        registry_ =
            std::make_unique<kel::KelSettings>("shockledger.example.org", "tst_settingsbinding");
        store_ = new MemoryStore;
        registry_->addStore(store_);
        // SCALAR defaults to 5. RANGE is declared under "range_start" with no default, and its
        // list elements live under "range_start/<position>".
        registry_->addSetting(SCALAR, "scalar", 5);
        registry_->addSetting(RANGE, "range_start", QVariant());
    }

    void cleanup() { registry_.reset(); }

    void showAndWriteBack_data()
    {
        QTest::addColumn<QString>("kind");
        // A write appears in "writes" only where showing the value changes the widget. A stored ""
        // into an empty line edit, 0 into a spin box at 0, or 7 into a combo box already at index
        // 0 writes nothing. A clamped 50 is written back as 10.
        QTest::addColumn<QVariant>("stored"); // invalid: nothing stored, default 5
        QTest::addColumn<QVariant>("shown");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<bool>("recognised");

        QTest::newRow("line edit")
            << "QLineEdit" << QVariant(20) << QVariant("20") << QStringList({"QString:20"}) << true;
        QTest::newRow("line edit, default")
            << "QLineEdit" << QVariant() << QVariant("5") << QStringList({"QString:5"}) << true;
        QTest::newRow("line edit, empty text")
            << "QLineEdit" << QVariant("") << QVariant("") << QStringList() << true;
        QTest::newRow("line edit, text outside Latin-1")
            << "QLineEdit" << QVariant(QString::fromUtf8("Łódź 出力"))
            << QVariant(QString::fromUtf8("Łódź 出力"))
            << QStringList({QString::fromUtf8("QString:Łódź 出力")}) << true;
        QTest::newRow("check box") << "QCheckBox" << QVariant(true) << QVariant(true)
                                   << QStringList({"bool:true"}) << true;
        QTest::newRow("check box, stored text false")
            << "QCheckBox" << QVariant("false") << QVariant(false) << QStringList() << true;
        QTest::newRow("radio button, stored text true")
            << "QRadioButton" << QVariant("true") << QVariant(true) << QStringList({"bool:true"})
            << true;
        QTest::newRow("combo box")
            << "QComboBox" << QVariant("2") << QVariant(2) << QStringList({"int:2"}) << true;
        QTest::newRow("combo box, index out of range")
            << "QComboBox" << QVariant(7) << QVariant(0) << QStringList() << true;
        QTest::newRow("spin box clamps")
            << "QSpinBox" << QVariant(50) << QVariant(10) << QStringList({"int:10"}) << true;
        QTest::newRow("spin box, stored text")
            << "QSpinBox" << QVariant("7") << QVariant(7) << QStringList({"int:7"}) << true;
        QTest::newRow("spin box, unchanged")
            << "QSpinBox" << QVariant(0) << QVariant(0) << QStringList() << true;
        QTest::newRow("date edit not bound") << "QDateEdit" << QVariant("2020-05-06")
                                             << QVariant("2000-01-01") << QStringList() << false;
        QTest::newRow("double spin box not bound")
            << "QDoubleSpinBox" << QVariant(2.46) << QVariant(0.0) << QStringList() << false;
        QTest::newRow("derived line edit not bound")
            << "DerivedLineEdit" << QVariant("x") << QVariant("") << QStringList() << false;
        QTest::newRow("range line edit") << "RangeLineEdit" << QVariant(20) << QVariant("20")
                                         << QStringList({"QString:20"}) << true;
    }

    void showAndWriteBack()
    {
        QFETCH(QString, kind);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, shown);
        QFETCH(QStringList, writes);
        QFETCH(bool, recognised);

        // The widget is owned here, so it is destroyed before cleanup resets the registry.
        std::unique_ptr<QWidget> widget(makeWidget(kind));
        QVERIFY(widget);
        if (stored.isValid())
            store_->values["scalar"] = stored;
        registry_->bindWidget(widget.get(), SCALAR);
        QCOMPARE(contentOf(widget.get()), shown);
        QCOMPARE(describe(store_->writes), writes);

        // A mapped signal from the widget writes its content, or nothing if unrecognised.
        store_->writes.clear();
        // The existing write list is cleared first, so only the write from this signal is counted.
        registry_->settingChanged(SCALAR);
        QCOMPARE(store_->writes.size(), recognised ? 1 : 0);
    }

    // Each keystroke writes the whole text: "20" plus the typed "5" writes "205", not "5".
    // Clearing then writes an empty text, and value gives that empty text rather than the default
    // 5.
    void typingWritesTheWholeText()
    {
        QLineEdit edit;
        store_->values["scalar"] = 20;
        registry_->bindWidget(&edit, SCALAR);
        store_->writes.clear();
        QTest::keyClicks(&edit, "5");
        edit.clear();
        QCOMPARE(describe(store_->writes), QStringList({"QString:205", "QString:"}));
        QCOMPARE(registry_->value(SCALAR), QVariant(QString()));
    }

    void togglingWritesTrueAndFalse()
    {
        QCheckBox box;
        // The first write comes from the binding itself. Each setChecked call then writes the new
        // state as a bool.
        registry_->bindWidget(&box, SCALAR); // default 5 converts to true
        box.setChecked(false);
        box.setChecked(true);
        QCOMPARE(describe(store_->writes), QStringList({"bool:true", "bool:false", "bool:true"}));
    }

    void choosingAnIndexWritesIt()
    {
        std::unique_ptr<QWidget> combo(makeWidget("QComboBox"));
        // The stored text "2" shows as index 2 and is written back as int 2. Choosing index 0
        // writes int 0.
        store_->values["scalar"] = "2";
        registry_->bindWidget(combo.get(), SCALAR);
        static_cast<QComboBox *>(combo.get())->setCurrentIndex(0);
        QCOMPARE(describe(store_->writes), QStringList({"int:2", "int:0"}));
    }

    void listElements_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("mapping");
        QTest::newRow("first") << 0 << 1000000;
        QTest::newRow("twelfth") << 12 << 1000012;
        QTest::newRow("last") << 999999 << 1999999;
    }

    // The element key joins the setting's name and the position, e.g. "range_start/12". Two set
    // calls are expected: one from setText through the widget's change signal, and one from the
    // direct settingChanged with the mapping number.
    void listElements()
    {
        QFETCH(int, position);
        QFETCH(int, mapping);
        const QString key = "range_start/" + QString::number(position);
        store_->values[key] = 3;
        QLineEdit edit;
        registry_->bindListWidget(&edit, RANGE, position);
        QCOMPARE(edit.text(), QString("3"));
        store_->calls.clear();
        edit.setText("4");
        registry_->settingChanged(mapping);
        QCOMPARE(store_->calls, QStringList({"set " + key, "set " + key}));
        QCOMPARE(store_->values.value(key), QVariant("4"));
        // An element write never touches the setting's bare name.
        QVERIFY(!store_->values.contains("range_start"));
    }

    // Each call is outside the numbering. Position 1000000 of id 1 would give 2000000, the number
    // of element 0 of id 2. Id 5000 gives 5000000000, which does not fit in an int. None of them
    // binds, so even the later setText reaches no store.
    void listElementOutsideTheScheme()
    {
        QLineEdit edit;
        registry_->bindListWidget(&edit, RANGE, 1000000);
        registry_->bindListWidget(&edit, 0, 0);    // id 0 would map like a scalar
        registry_->bindListWidget(&edit, 5000, 0); // beyond an int
        edit.setText("x");
        QVERIFY(store_->calls.isEmpty());
    }

    void unregisteredMappingWritesNothing()
    {
        QLineEdit edit;
        registry_->bindWidget(&edit, SCALAR);
        store_->calls.clear();
        // RANGE has no plain binding and 1000003 has no bound element. -1 is no mapping at all.
        registry_->settingChanged(RANGE);
        registry_->settingChanged(1000003);
        registry_->settingChanged(-1);
        QVERIFY(store_->calls.isEmpty());
    }

    void undeclaredSettingShowsEmptyAndWritesNothing()
    {
        QLineEdit edit("typed");
        // Id 7 was never declared. The binding empties the prefilled "typed" text, and later
        // changes are not written.
        registry_->bindWidget(&edit, 7);
        QCOMPARE(edit.text(), QString());
        edit.setText("x");
        QVERIFY(store_->writes.isEmpty());
    }

    void unbindStopsWriting()
    {
        QLineEdit edit;
        registry_->bindWidget(&edit, SCALAR);
        // After unbinding, neither the widget's own change nor the mapped signal reaches the
        // store.
        registry_->unbindWidget(&edit);
        store_->writes.clear();
        edit.setText("x");
        registry_->settingChanged(SCALAR);
        QVERIFY(store_->writes.isEmpty());
    }

    void rebinding()
    {
        QLineEdit edit;
        int formSaw = 0;
        connect(&edit, &QLineEdit::textChanged, this, [&formSaw] { ++formSaw; });
        // Binding twice without the third argument keeps both connections, so one change writes
        // twice. formSaw counts textChanged: "5" at the first binding, no change at the second,
        // then "twice".
        registry_->bindWidget(&edit, SCALAR);
        registry_->bindWidget(&edit, SCALAR);
        store_->writes.clear();
        edit.setText("twice");
        QCOMPARE(store_->writes.size(), 2);
        QCOMPARE(formSaw, 2); // "5" at the first binding, then "twice"

        // With the third argument true, the widget's earlier connections are dropped before the
        // new one is made. This is why a change then writes once.
        registry_->bindWidget(&edit, SCALAR, true);
        store_->writes.clear();
        edit.setText("once");
        QCOMPARE(store_->writes.size(), 1);
        QCOMPARE(formSaw, 2); // the form's own connection went too
    }

    void newMappingReplacesTheOld()
    {
        QLineEdit edit;
        registry_->bindListWidget(&edit, RANGE, 0);
        // The list binding from the line above is replaced, not kept beside the new one.
        registry_->bindWidget(&edit, SCALAR, true);
        store_->calls.clear();
        edit.setText("x");
        QCOMPARE(store_->calls, QStringList({"set scalar"}));
    }

    void valueTheStoreKeepsIsNotWrittenBack_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("line edit") << "QLineEdit" << QVariant(QString("20"));
        QTest::newRow("check box") << "QCheckBox" << QVariant(true);
        QTest::newRow("combo box") << "QComboBox" << QVariant(2);
        QTest::newRow("spin box") << "QSpinBox" << QVariant(7);
    }

    // With comparesValues set, the store reports a value it already holds. A widget showing
    // exactly the stored value then causes no set call, either at binding or on the mapped signal.
    void valueTheStoreKeepsIsNotWrittenBack()
    {
        QFETCH(QString, kind);
        QFETCH(QVariant, stored);
        store_->comparesValues = true;
        store_->values["scalar"] = stored;
        std::unique_ptr<QWidget> widget(makeWidget(kind));
        registry_->bindWidget(widget.get(), SCALAR);
        QCOMPARE(contentOf(widget.get()), stored);
        registry_->settingChanged(SCALAR);
        QVERIFY(store_->writes.isEmpty());
        QCOMPARE(store_->calls.filter("set "), QStringList());
    }

    void changedValueIsStillWritten()
    {
        store_->comparesValues = true;
        store_->values["scalar"] = QString("20");
        QLineEdit edit;
        registry_->bindWidget(&edit, SCALAR);
        QVERIFY(store_->writes.isEmpty());
        // Typing writes "205". Setting the text back to "20" is written as well, although "20" was
        // the value stored when the widget was bound.
        QTest::keyClicks(&edit, "5");
        edit.setText("20");
        QCOMPARE(describe(store_->writes), QStringList({"QString:205", "QString:20"}));

        // List elements are compared the same way.
        store_->values["range_start/3"] = QString("4");
        QLineEdit element;
        // The element already shows the stored "4", so neither the binding nor the mapped signal
        // 1000003 writes. Only the change to "5" does.
        registry_->bindListWidget(&element, RANGE, 3);
        store_->writes.clear();
        registry_->settingChanged(1000003);
        element.setText("5");
        QCOMPARE(describe(store_->writes), QStringList({"QString:5"}));
    }

    void destroyedWidgetIsForgotten()
    {
        // The QPointer turns null when the widget is deleted. After the delete, settingChanged for
        // SCALAR makes no store call at all.
        QPointer<QLineEdit> edit = new QLineEdit;
        registry_->bindWidget(edit, SCALAR, true);
        delete edit;
        store_->calls.clear();
        registry_->settingChanged(SCALAR);
        QVERIFY(store_->calls.isEmpty());
    }
};

SKR_TEST_MAIN(TestSettingsBinding)
#include "tst_settingsbinding.moc"
