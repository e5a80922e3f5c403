/*
 * Holds the lookup list's rows in one flat block: every cell's text is appended to a single UTF-16
 * buffer, each cell is a span (start, length) into it, and each row is a run of consecutive spans
 * with its check mark and colour. Rows come in as a whole block built elsewhere (agregarBloque,
 * which rebases its offsets) or one by one through guardar, always inside insert signals. Edits
 * append new text instead of rewriting it. Sorting builds case-folded byte keys once, permutes
 * only the row records and moves the views' persistent indices to follow them.
 */
#include "lookup/ModeloLista.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace consulta {

ModeloLista::ModeloLista(QObject* parent) : QAbstractTableModel(parent)
{
    // Coloured rows are drawn in this bold font (FontRole in data).
    negrita_.setBold(true);
}

// Opens a row whose cells start at the current end of celdas_; each agregarCelda after it counts
// one more cell into this row.
void BloqueFilas::empezarFila(bool marcada, bool coloreada, const QColor& color)
{
    Renglon r;
    r.primera = static_cast<uint32_t>(celdas_.size());
    r.marcada = marcada;
    r.coloreada = coloreada;
    r.color = color;
    renglones_.push_back(r);
}

void BloqueFilas::agregarCelda(QStringView texto)
{
    // A cell with no open row first opens one with empezarFila's default arguments.
    if (renglones_.empty()) empezarFila();
    // The span starts at the current text length: with 10 units already in texto_, the cell "abc"
    // gets {10, 3}.
    celdas_.push_back({static_cast<uint32_t>(texto_.size()), static_cast<uint32_t>(texto.size())});
    texto_.append(reinterpret_cast<const char16_t*>(texto.utf16()), static_cast<size_t>(texto.size()));
    ++renglones_.back().cuantas;
}

// Swapping with empty containers, unlike clear(), also gives back their capacity.
void BloqueFilas::vaciar()
{
    // Let go of the memory too: the next load may be much smaller.
    std::vector<Renglon>().swap(renglones_);
    std::vector<Tramo>().swap(celdas_);
    std::u16string().swap(texto_);
}

void ModeloLista::limpiarColumnas()
{
    // Titles and every row go in one reset, so views drop all their indices at once.
    beginResetModel();
    titulos_.clear();
    d_.vaciar();
    endResetModel();
}

void ModeloLista::agregarColumna(const QString& titulo)
{
    const int n = columnas();
    // The insert signals around the push make header views add the new section.
    beginInsertColumns(QModelIndex(), n, n);
    titulos_.push_back(titulo);
    endInsertColumns();
}

QString ModeloLista::titulo(int columna) const
{
    // Out of range gives an empty title; headerData passes any section here.
    if (columna < 0 || columna >= columnas()) return QString();
    return titulos_[static_cast<size_t>(columna)];
}

void ModeloLista::limpiarFilas()
{
    // With no rows there is nothing to reset, so views keep their state.
    if (d_.renglones_.empty()) return;
    beginResetModel();
    d_.vaciar();
    endResetModel();
}

// Appends without any signal; each caller wraps it in beginInsertRows/endInsertRows.
void ModeloLista::guardar(Fila&& f)
{
    d_.empezarFila(f.marcada, f.coloreada, f.color);
    for (const QString& c : f.celdas) d_.agregarCelda(c);
}

void ModeloLista::agregarBloque(BloqueFilas&& b)
{
    // An empty block returns early, because beginInsertRows would get a last row before the first.
    if (b.vacio()) return;
    const int desde = filas();
    beginInsertRows(QModelIndex(), desde, desde + static_cast<int>(b.filas()) - 1);
    // An empty model takes the block by move, copying nothing; otherwise offsets are rebased: with
    // 50 cells and 400 units held, an incoming row with primera 3 becomes 53 and a span starting
    // at 12 becomes 412.
    if (d_.vacio()) {
        d_ = std::move(b);
    } else {
        const auto celdas = static_cast<uint32_t>(d_.celdas_.size());
        const auto texto = static_cast<uint32_t>(d_.texto_.size());
        for (BloqueFilas::Renglon r : b.renglones_) {
            r.primera += celdas;
            d_.renglones_.push_back(r);
        }
        for (BloqueFilas::Tramo t : b.celdas_) {
            t.desde += texto;
            d_.celdas_.push_back(t);
        }
        d_.texto_ += b.texto_;
    }
    // Leaves the moved-from block empty, so the caller can fill it again.
    b.vaciar();
    endInsertRows();
}

void ModeloLista::agregarFilas(std::vector<Fila>&& nuevas)
{
    if (nuevas.empty()) return;
    const int desde = filas();
    beginInsertRows(QModelIndex(), desde, desde + static_cast<int>(nuevas.size()) - 1);
    d_.renglones_.reserve(d_.renglones_.size() + nuevas.size());
    for (Fila& f : nuevas) guardar(std::move(f));
    endInsertRows();
}

void ModeloLista::agregarFila(Fila f)
{
    const int n = filas();
    beginInsertRows(QModelIndex(), n, n);
    guardar(std::move(f));
    endInsertRows();
}

// Gives an empty view for a bad row, a negative column, or a column past this row's own cells. The
// view points into texto_, so it lasts only until the next append.
QStringView ModeloLista::vistaCelda(int f, int c) const
{
    if (f < 0 || f >= filas() || c < 0) return {};
    const BloqueFilas::Renglon& r = d_.renglones_[static_cast<size_t>(f)];
    if (static_cast<uint32_t>(c) >= r.cuantas) return {};
    return d_.vista(d_.celdas_[r.primera + static_cast<uint32_t>(c)]);
}

QString ModeloLista::celda(int f, int c) const
{
    return vistaCelda(f, c).toString();
}

// A row with 2 cells at primera 10, set at column 4: its spans are copied to the end of celdas_ at
// N and N+1, the vector grows to N+5, and the row becomes primera N, cuantas 5.
void ModeloLista::fijarCelda(int f, int c, const QString& texto)
{
    if (f < 0 || f >= filas() || c < 0) return;
    BloqueFilas::Renglon& r = d_.renglones_[static_cast<size_t>(f)];
    if (static_cast<uint32_t>(c) >= r.cuantas) {
        // The row grows: its cells move to the end (the old ones stay unused).
        const uint32_t primera = static_cast<uint32_t>(d_.celdas_.size());
        for (uint32_t i = 0; i < r.cuantas; ++i) d_.celdas_.push_back(d_.celdas_[r.primera + i]);
        d_.celdas_.resize(primera + static_cast<uint32_t>(c) + 1);
        r.primera = primera;
        r.cuantas = static_cast<uint32_t>(c) + 1;
    }
    // The new text goes at the end; the old one is left unused until the next load.
    d_.celdas_[r.primera + static_cast<uint32_t>(c)] = {static_cast<uint32_t>(d_.texto_.size()), static_cast<uint32_t>(texto.size())};
    d_.texto_.append(reinterpret_cast<const char16_t*>(texto.constData()), static_cast<size_t>(texto.size()));
    const QModelIndex i = index(f, c);
    emit dataChanged(i, i, {Qt::DisplayRole});
}

void ModeloLista::fijarCasillas(bool si)
{
    // No signal when unchanged; otherwise column 0 of every row is repainted, because data and
    // flags both read casillas_.
    if (casillas_ == si) return;
    casillas_ = si;
    if (!d_.renglones_.empty()) emit dataChanged(index(0, 0), index(filas() - 1, 0), {Qt::CheckStateRole});
}

void ModeloLista::marcar(int f, bool si)
{
    if (f < 0 || f >= filas()) return;
    d_.renglones_[static_cast<size_t>(f)].marcada = si;
    const QModelIndex i = index(f, 0);
    emit dataChanged(i, i, {Qt::CheckStateRole});
}

void ModeloLista::marcarTodas(bool si)
{
    // One dataChanged over column 0 covers the marks of all rows.
    for (auto& f : d_.renglones_) f.marcada = si;
    if (!d_.renglones_.empty()) emit dataChanged(index(0, 0), index(filas() - 1, 0), {Qt::CheckStateRole});
}

void ModeloLista::invertirMarcas()
{
    for (auto& f : d_.renglones_) f.marcada = !f.marcada;
    if (!d_.renglones_.empty()) emit dataChanged(index(0, 0), index(filas() - 1, 0), {Qt::CheckStateRole});
}

namespace {

// texto, without its leading blanks, begins with buscado (already trimmed),
// ignoring case. Trailing blanks of texto never matter: buscado does not end
// in one. Written out because it runs once per row on every keystroke.
inline bool empiezaCon(QStringView texto, QStringView buscado)
{
    qsizetype i = 0;
    const qsizetype n = texto.size();
    while (i < n && QChar::isSpace(texto[i].unicode())) ++i;
    // Text shorter than the search after its leading blanks cannot match. An empty search matches
    // every row, even empty cells.
    if (n - i < buscado.size()) return false;
    for (qsizetype j = 0; j < buscado.size(); ++j) {
        const char16_t a = texto[i + j].unicode();
        const char16_t b = buscado[j].unicode();
        if (a == b) continue;
        // ASCII path: OR 0x20 turns 'A' (0x41) into 'a' (0x61); the a..z check keeps '@' (0x40)
        // and '`' (0x60), which also meet at 0x60, from matching.
        if (a < 128 && b < 128) {
            const char16_t la = a | 0x20;
            if (la == (b | 0x20) && la >= u'a' && la <= u'z') continue;
            return false;
        }
        // Other units compare by their simple case folding, one unit at a time.
        if (QChar::toCaseFolded(a) != QChar::toCaseFolded(b)) return false;
    }
    return true;
}

// Appends texto case-folded as QString::toCaseFolded folds it, ASCII inline,
// each UTF-16 unit as two bytes, high byte first: memcmp then orders the keys
// as the units compare.
void plegar(QStringView texto, std::string& destino)
{
    // Folding keeps the count of UTF-16 units: two bytes each.
    const qsizetype n = texto.size();
    const size_t desde = destino.size();
    // Resized once up front, since each unit writes exactly two bytes.
    destino.resize(desde + 2 * static_cast<size_t>(n));
    char* o = destino.data() + desde;
    auto poner = [&](char16_t u) {
        *o++ = static_cast<char>(u >> 8);
        *o++ = static_cast<char>(u & 0xFF);
    };
    const char16_t* t = texto.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = t[i];
        if (u < 128) {
            poner(u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + 32) : u);
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(t[i + 1])) {
            const char32_t r = QChar::toCaseFolded(QChar::surrogateToUcs4(u, t[i + 1]));
            poner(QChar::highSurrogate(r));
            poner(QChar::lowSurrogate(r));
            ++i;
        } else {
            poner(QChar::toCaseFolded(u));
        }
    }
}

}  // namespace

int ModeloLista::buscar(int columna, QStringView valor) const
{
    // Returns a 0-based row, or -1 for a negative column or no match.
    if (columna < 0) return -1;
    // Trimmed once here, so empiezaCon only skips the cell's leading blanks.
    const QStringView buscado = valor.trimmed();
    for (int i = 0; i < filas(); ++i)
        if (empiezaCon(vistaCelda(i, columna), buscado)) return i;
    return -1;
}

void ModeloLista::ordenar(int columna, Qt::SortOrder orden)
{
    // With a negative column or fewer than two rows nothing changes and no layout signal is sent.
    if (columna < 0 || d_.renglones_.size() < 2) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);

    // Folded keys once, all in one buffer, then plain comparisons: a sort of
    // 100 000 rows must neither fold the same texts over and over nor allocate
    // a key per row.
    size_t total = 0;
    // The exact byte count, two per unit, so plegado never grows during the loop.
    for (int i = 0; i < filas(); ++i) total += 2 * static_cast<size_t>(vistaCelda(i, columna).size());
    std::string plegado;
    plegado.reserve(total);
    struct Clave {
        uint32_t desde, largo;
    };
    std::vector<Clave> claves(d_.renglones_.size());
    for (size_t i = 0; i < d_.renglones_.size(); ++i) {
        const size_t desde = plegado.size();
        plegar(vistaCelda(static_cast<int>(i), columna), plegado);
        claves[i] = {static_cast<uint32_t>(desde), static_cast<uint32_t>(plegado.size() - desde)};
    }
    // What every key begins with tells nothing: the first 8 bytes after it,
    // as a number, order most pairs without reading the keys; equal keys keep
    // their order (the row number decides), so the faster unstable sort gives
    // the stable result.
    const char* base = plegado.data();
    // Shrinks the shared prefix by comparing every key with the first: "ART-001" and "ART-002"
    // share "ART-00", 12 bytes.
    size_t comun = claves.empty() ? 0 : claves[0].largo;
    for (const Clave& k : claves) {
        comun = std::min<size_t>(comun, k.largo);
        size_t j = 0;
        while (j < comun && base[k.desde + j] == base[claves[0].desde + j]) ++j;
        comun = j;
    }
    // An odd count, such as 7 when only a high byte matched, drops to 6, so the 8-byte window
    // starts on a unit boundary.
    comun &= ~size_t(1);   // whole UTF-16 units
    struct Orden {
        uint64_t prefijo;
        int fila;
    };
    std::vector<Orden> prefijos(claves.size());
    for (size_t i = 0; i < claves.size(); ++i) {
        uint64_t p = 0;
        // The 8 bytes after the shared prefix are packed high byte first, with zeros past a short
        // key, so integer order agrees with memcmp over those bytes; ties go to the full
        // comparison.
        for (size_t j = 0; j < 8; ++j) {
            const size_t k = comun + j;
            p = (p << 8) | (k < claves[i].largo ? static_cast<unsigned char>(base[claves[i].desde + k]) : 0u);
        }
        prefijos[i] = {p, static_cast<int>(i)};
    }
    // A three-way comparison: -1, 0 or 1. On equal bytes the shorter key comes first.
    auto menor = [&](const Orden& a, const Orden& b) {   // a's key before b's, ascending
        if (a.prefijo != b.prefijo) return a.prefijo < b.prefijo ? -1 : 1;
        const Clave& x = claves[static_cast<size_t>(a.fila)];
        const Clave& y = claves[static_cast<size_t>(b.fila)];
        const int c = std::memcmp(base + x.desde, base + y.desde, std::min(x.largo, y.largo));
        if (c != 0) return c;
        return x.largo == y.largo ? 0 : (x.largo < y.largo ? -1 : 1);
    };
    const bool ascendente = orden == Qt::AscendingOrder;
    // Descending swaps the arguments but still breaks ties by ascending row number, so equal keys
    // keep their order both ways.
    std::sort(prefijos.begin(), prefijos.end(), [&](const Orden& a, const Orden& b) {
        const int c = ascendente ? menor(a, b) : menor(b, a);
        return c != 0 ? c < 0 : a.fila < b.fila;
    });
    std::vector<int> perm(prefijos.size());
    for (size_t i = 0; i < prefijos.size(); ++i) perm[i] = prefijos[i].fila;

    std::vector<BloqueFilas::Renglon> nuevas;
    nuevas.reserve(d_.renglones_.size());
    std::vector<int> nuevaPosicion(d_.renglones_.size());
    // nuevaPosicion maps old row to new: perm {2,0,1} gives nuevaPosicion[2]=0, [0]=1, [1]=2. Only
    // row records move; spans and text stay in place.
    for (size_t i = 0; i < perm.size(); ++i) {
        nuevaPosicion[static_cast<size_t>(perm[i])] = static_cast<int>(i);
        nuevas.push_back(std::move(d_.renglones_[static_cast<size_t>(perm[i])]));
    }
    d_.renglones_ = std::move(nuevas);

    // The selection follows its row.
    const QModelIndexList viejos = persistentIndexList();
    QModelIndexList nuevos;
    nuevos.reserve(viejos.size());
    // Invalid or out-of-range indices become invalid.
    for (const QModelIndex& i : viejos) {
        if (i.isValid() && i.row() < static_cast<int>(nuevaPosicion.size()))
            nuevos.push_back(index(nuevaPosicion[static_cast<size_t>(i.row())], i.column()));
        else
            nuevos.push_back(QModelIndex());
    }
    changePersistentIndexList(viejos, nuevos);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int ModeloLista::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : filas();
}

int ModeloLista::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnas();
}

QVariant ModeloLista::data(const QModelIndex& index, int role) const
{
    // A column past the row's cells shows as empty text through celda.
    if (!index.isValid() || index.row() >= filas()) return {};
    const BloqueFilas::Renglon& f = d_.renglones_[static_cast<size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return celda(index.row(), index.column());
        case Qt::CheckStateRole:
            // A check box appears only in column 0, and only while casillas_ is on.
            if (casillas_ && index.column() == 0) return f.marcada ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::ForegroundRole:
            // A coloured row gets both its colour and the bold font (FontRole).
            if (f.coloreada) return f.color;
            return {};
        case Qt::FontRole:
            if (f.coloreada) return negrita_;
            return {};
        default:
            return {};
    }
}

bool ModeloLista::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= filas()) return false;
    // Only the column 0 check mark can be set; marcar sends the change signal. Any other role
    // returns false.
    if (role == Qt::CheckStateRole && casillas_ && index.column() == 0) {
        marcar(index.row(), value.toInt() == Qt::Checked);
        return true;
    }
    return false;
}

QVariant ModeloLista::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Horizontal titles come from titulos_; anything else is left to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return titulo(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ModeloLista::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    // Row labels are never edited.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // ItemIsEditable is never set; the check flag goes only on column 0 while casillas_ is on.
    if (casillas_ && index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

}  // namespace consulta
