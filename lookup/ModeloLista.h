#pragma once
// Rows of the lookup list: one text per column (column 0 is the row's own text,
// the others its sub-items), an optional check mark and an optional stock colour.
// A list of 100 000 rows costs a handful of allocations, not one per cell: it
// loads, sorts and closes in little time and memory.
#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <string>
#include <vector>

namespace consulta {

// Rows kept compactly: every cell's text in one buffer, each row a few
// numbers. The list model keeps its rows in one; a reader may fill one apart
// and hand it over whole.
class BloqueFilas {
public:
    // Starts a row; its cells follow with agregarCelda.
    void empezarFila(bool marcada = false, bool coloreada = false, const QColor& color = QColor());
    void agregarCelda(QStringView texto);
    size_t filas() const { return renglones_.size(); }
    bool vacio() const { return renglones_.empty(); }
    void vaciar();   // and lets go of the memory

private:
    friend class ModeloLista;
    struct Renglon {
        uint32_t primera = 0;   // index of its first cell in celdas_
        uint32_t cuantas = 0;   // cells it has
        bool marcada = false;
        bool coloreada = false; // drawn bold in color
        QColor color;
    };
    struct Tramo {
        uint32_t desde = 0;     // in texto_
        uint32_t largo = 0;
    };
    QStringView vista(const Tramo& t) const { return QStringView(texto_.data() + t.desde, static_cast<qsizetype>(t.largo)); }
    std::vector<Renglon> renglones_;
    std::vector<Tramo> celdas_;
    std::u16string texto_;
};

class ModeloLista : public QAbstractTableModel {
    Q_OBJECT
public:
    // A row as callers hand it in.
    struct Fila {
        std::vector<QString> celdas;
        bool marcada = false;
        bool coloreada = false;   // drawn bold in `color`
        QColor color;
    };

    explicit ModeloLista(QObject* parent = nullptr);

    // --- Columns --------------------------------------------------------------
    // Removes every column (and every row).
    void limpiarColumnas();
    void agregarColumna(const QString& titulo);
    QString titulo(int columna) const;
    int columnas() const { return static_cast<int>(titulos_.size()); }

    // --- Rows -------------------------------------------------------------------
    void limpiarFilas();
    // Appends many rows in one model notification.
    void agregarFilas(std::vector<Fila>&& filas);
    void agregarFila(Fila fila);
    // Appends a block's rows in one notification (taking its buffers when the
    // list is empty).
    void agregarBloque(BloqueFilas&& bloque);
    int filas() const { return static_cast<int>(d_.renglones_.size()); }
    // Text of a cell; empty for a cell the row does not have.
    QString celda(int fila, int columna) const;
    QStringView vistaCelda(int fila, int columna) const;
    void fijarCelda(int fila, int columna, const QString& texto);

    // --- Check marks --------------------------------------------------------------
    void fijarCasillas(bool si);
    bool casillas() const { return casillas_; }
    bool marcada(int fila) const { return d_.renglones_[static_cast<size_t>(fila)].marcada; }
    void marcar(int fila, bool si);
    void marcarTodas(bool si);
    void invertirMarcas();

    // First row (0-based, list order) whose cell of the column, trimmed, begins
    // with valor trimmed, ignoring case; -1 when none.
    int buscar(int columna, QStringView valor) const;

    // Sorts the rows by the text of a column, ignoring case; stable.
    void ordenar(int columna, Qt::SortOrder orden);

    // --- QAbstractTableModel -----------------------------------------------------------
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override { ordenar(column, order); }

private:
    void guardar(Fila&& f);

    std::vector<QString> titulos_;
    BloqueFilas d_;
    bool casillas_ = false;
    QFont negrita_;
};

}  // namespace consulta
