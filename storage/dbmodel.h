#ifndef KEL_DBMODEL_H
#define KEL_DBMODEL_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSqlTableModel>
#include <QVariant>

namespace kel {

// A table model that also describes its table: the table's name, its column names and their
// SQL types. Statement texts for the table are built from that description. Column 0 is the
// key column that the database numbers itself.
//
// select() reads every row of the table at once, rather than in the portions the driver hands
// out: right for the short tables (settings, strata). A model of a long table overrides it so
// that its views fetch rows as they scroll (TakeModel).
class DbModel : public QSqlTableModel
{
public:
    DbModel();
    DbModel(const QByteArray &tableName, int columnCount);
    // The same over the given connection instead of the default one.
    DbModel(const QByteArray &tableName, int columnCount, const QSqlDatabase &db);

    // Appends the first count names and the first count types, in order.
    void setColumns(int count, const char *const names[], const char *const types[]);
    // Appends the names with their types (the same number of each), in order.
    void setColumns(const QList<QByteArray> &names, const QList<QByteArray> &types);

    // Name lookups; an index at or beyond the number of column names throws the C string
    // "Index out of range".
    QByteArray columnName(int index) const;
    QByteArray columnType(int index) const;
    // `table`.`column`
    QByteArray qualifiedColumnName(int index) const;

    // "SELECT `table`.`c1`, `table`.`c2`... FROM `table`" over the model's columns: the columns
    // by name, whatever the table's layout; a later column the table lacks as NULL.
    QByteArray selectColumnsSql() const;
    // "SELECT * FROM <table> [WHERE <condition> ][ORDER BY <name>, <name>...]"
    virtual QByteArray selectSql(const QList<int> &orderColumns, const QByteArray &condition) const;
    virtual QByteArray selectSql(const QList<int> &orderColumns) const;
    virtual QByteArray selectSql() const;
    // "INSERT INTO <table> (`c1`, `c2`)  VALUES (?, ?)" over the columns 1 to n - 1.
    virtual QByteArray insertSql() const;
    virtual int typeCode() const;
    // Statements that create the table's indexes when they are missing ("CREATE INDEX IF NOT
    // EXISTS ..."); none by default.
    virtual QList<QByteArray> indexSql() const;
    // An SQL condition true for a row whose values the model cannot use (a number column
    // holding text, say); empty when every row is usable. A file with such a row is refused.
    virtual QByteArray invalidRowsCondition() const;
    virtual void emptyHook();

    // Selects and then fetches every remaining row, so that the model holds the whole table.
    bool select() override;

    // Refreshes one row by its primary key. A row just inserted through the model has no key
    // yet (the database assigns it), so the whole table is selected again instead; otherwise
    // the row would show empty until the next select.
    bool selectRow(int row) override;

    // Removes the rows from the model and the table. With a strategy that writes at once,
    // Qt refuses more than one row per call; here several rows go in one transaction (all or
    // none) and the table is then selected again.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    // True while every row shows what the last select read: no row has been refreshed,
    // edited, inserted or removed since. The rows of query() can then be read directly.
    bool showsSelectedRows() const;

    // Remembers the sort so that reattach() can restore it.
    void setSort(int column, Qt::SortOrder order) override;
    // Remembers horizontal header texts so that reattach() can restore them: a header set
    // while the table does not exist yet (no columns) is applied once it does.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;

    // Attaches the model again to the table set with setTable (if any): reads the table's
    // columns afresh, restores sort, filter and header texts and selects. Used once a missing
    // table has been created, so that a model constructed before its table sees its columns.
    void reattach();

    // Names columns (among those set) that were added to the table after its first form: a
    // table of an older file may lack them. Such a table is still usable; the manager adds
    // them when it opens a file that may be written, and selectColumnsSql reads a missing
    // one as NULL.
    void setLaterColumns(const QList<QByteArray> &names);
    // The later columns the connection's table lacks.
    QList<QByteArray> missingLaterColumns() const;

    // Marks a table that later versions of the ledger added and that a file opened read-only
    // may lack: the manager creates it when it may write the file and otherwise uses the
    // file without it (the model's reads then find nothing). Off by default: a file opened
    // read-only without one of the models' tables is refused.
    void setOptional(bool optional) { optional_ = optional; }
    bool isOptional() const { return optional_; }

    QByteArray tableName_;
    int columnCount_;
    QList<QByteArray> columnNames_;
    QList<QByteArray> columnTypes_;
    QList<QByteArray> laterColumns_;

private:
    bool optional_ = false;
    bool rowsRefreshed_ = false;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    // (section, role) -> header value, horizontal headers only.
    QMap<QPair<int, int>, QVariant> headerTexts_;
};

} // namespace kel

#endif // KEL_DBMODEL_H
