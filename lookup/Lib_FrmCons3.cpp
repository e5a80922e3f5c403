/*
 * Runs a lookup statement and shows its rows in a list, with one editable search box laid over
 * each column header, and hands the chosen values back through ValorDevuelto and Valores. Loading
 * goes through cargar as a chain of datos::paso steps: rows reach recibirFila while the statement
 * runs and are buffered in leidas_, and Leer moves them into the model in one block, so Encolumnar
 * must build columns and boxes before Leer. Typing in a box jumps to the first matching row, and
 * F5 rewrites SQL with a LIKE condition and loads again. Every key press from the list, the boxes
 * and the buttons passes through eventFilter, which maps it to a classic key code and routes it to
 * aceptar, cancelar, nuevaBusqueda or teclaLista.
 */
#include "lookup/Lib_FrmCons3.h"
#include "data/Escaner.h"
#include "lookup/MenuExes.h"

#include "companion/Operador.h"
#include "companion/Velmora2.h"
#include "data/Configuracion.h"
#include "data/Literales.h"
#include "data/Pasos.h"
#include "data/ReportaError.h"
#include "data/Sesion.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <QVBoxLayout>

namespace consulta {

namespace escaner = datos::escaner;

namespace {

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;
const char* const kCampo = "campo";   // the field name a search box carries (its tag)

// An OLE colour number is 0xBBGGRR.
QColor colorOle(double valor)
{
    // The fraction is dropped and only the low 24 bits are kept, so a negative number still yields
    // a colour. For example, 0xFFFF00 gives red 0x00, green 0xFF and blue 0xFF.
    const auto v = static_cast<uint32_t>(static_cast<int64_t>(valor) & 0xFFFFFF);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

// The handler that every load step passes to datos::paso; its int result is what paso receives
// from the report.
int manejadorCarga(const ado::Fallo& f)
{
    return datos::ReportaError(f, std::nullopt, QStringLiteral("FORM_LOAD"));
}

// The classic key code of a key press; 0 for keys the window has no rule for.
int codigoClasico(const QKeyEvent* e)
{
    const int k = e->key();
    switch (k) {
        case Qt::Key_Return: case Qt::Key_Enter: return 13;
        case Qt::Key_Escape: return 27;
        case Qt::Key_Backspace: return 8;
        case Qt::Key_Space: return 32;
        case Qt::Key_PageUp: return 33;
        case Qt::Key_PageDown: return 34;
        case Qt::Key_Up: return 38;
        case Qt::Key_Down: return 40;
        case Qt::Key_Insert: return 45;
        case Qt::Key_Delete: return 46;
        default: break;
    }
    // F1 to F14 map to 112 to 125, so F5 is 116 (new search in a box) and F12 is 123 (report a
    // missing article).
    if (k >= Qt::Key_F1 && k <= Qt::Key_F14) return 112 + (k - Qt::Key_F1);
    // Qt's key codes for letters are the upper-case codes, so a letter reaches the window as upper
    // case whether or not Shift is held.
    if (k >= 47 && k <= 93) return k;   // digits, letters and the signs in between: their own code
    return 0;
}

}  // namespace

// A flat, read-only, single-row tree view used as a list; the view does not own the model it
// shows.
QTreeView* nuevaVistaLista(QWidget* padre, ModeloLista* modelo)
{
    auto* l = new QTreeView(padre);
    l->setObjectName(QStringLiteral("ListView1"));
    l->setRootIsDecorated(false);
    l->setUniformRowHeights(true);
    l->setItemsExpandable(false);
    l->setAllColumnsShowFocus(true);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setEditTriggers(QAbstractItemView::NoEditTriggers);
    l->setModel(modelo);
    return l;
}

// modelo_ is created in the initialiser list so that it exists before the view is given it further
// down.
Lib_FrmCons3::Lib_FrmCons3(QWidget* parent) : QDialog(parent), modelo_(std::make_unique<ModeloLista>())
{
    setWindowTitle(QStringLiteral("Consulta..."));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Resized by its frame: a size grip would sit on "&Nueva Busqueda".
    setSizeGripEnabled(false);
    resize(640, 420);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(4, 4, 4, 4);

    auto* arriba = new QHBoxLayout;
    label1_ = new QLabel(QStringLiteral("CONSULTA"), this);
    cmdTodos_ = new QPushButton(QStringLiteral("&Marcar"), this);
    cmdNuevo_ = new QPushButton(QStringLiteral("N&uevo"), this);
    arriba->addWidget(label1_, 1);
    arriba->addWidget(cmdTodos_);
    arriba->addWidget(cmdNuevo_);
    raiz->addLayout(arriba);

    // Holds the row of search boxes above the list; the boxes are placed by colocarCajas, not by a
    // layout.
    picFields_ = new QWidget(this);
    picFields_->setObjectName(QStringLiteral("picFields"));
    auto* panel = new QVBoxLayout(picFields_);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(1);
    // This row has no layout of its own, and crearCaja finds it by this object name, so the name
    // must not change.
    auto* filaCajas = new QWidget(picFields_);
    filaCajas->setObjectName(QStringLiteral("filaCajas"));
    panel->addWidget(filaCajas);
    lista_ = nuevaVistaLista(picFields_, modelo_.get());
    // The last section must not stretch: each column keeps the width measured for it, and each box
    // is sized from its section.
    lista_->header()->setStretchLastSection(false);
    lista_->header()->setSectionsClickable(true);
    // Titles are measured with room for the sort arrow a header click shows.
    lista_->header()->setSortIndicator(-1, Qt::AscendingOrder);
    lista_->header()->setSortIndicatorShown(true);
    lista_->header()->setSectionsMovable(false);
    panel->addWidget(lista_, 1);
    raiz->addWidget(picFields_, 1);

    auto* frame1 = new QWidget(this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    // The bar's items by index are 0 Aceptar, 1 stretch, 2 Cancelar, 3 stretch and 4 Nueva
    // Busqueda; ocultarNuevaBusqueda relies on index 3 being the second stretch.
    barra_ = new QHBoxLayout(frame1);
    barra_->setContentsMargins(0, 0, 0, 0);
    cmdAceptar_ = new QPushButton(QStringLiteral("&Aceptar"), frame1);
    cmdCancelar_ = new QPushButton(QStringLiteral("&Cancelar"), frame1);
    cmdNueva_ = new QPushButton(QStringLiteral("&Nueva Busqueda"), frame1);
    barra_->addWidget(cmdAceptar_);
    barra_->addStretch(1);
    barra_->addWidget(cmdCancelar_);
    barra_->addStretch(1);
    barra_->addWidget(cmdNueva_);
    raiz->addWidget(frame1);

    // Enter on a focused button presses that button; anywhere else it accepts.
    for (QPushButton* b : {cmdTodos_, cmdNuevo_, cmdAceptar_, cmdCancelar_, cmdNueva_}) b->setAutoDefault(true);
    cmdAceptar_->setDefault(true);

    // Box 0 is created here and boxes are never removed, so caja(0) is never null after
    // construction; showEvent, cargar and busquedaOriginal rely on this. This call must come after
    // the buttons exist, because crearCaja calls ordenTabulacion.
    crearCaja(0)->setToolTip(QStringLiteral("F5 realiza nueva busqueda"));
    // The box row is exactly one box tall, taken from box 0.
    filaCajas->setFixedHeight(cajas_[0]->sizeHint().height());
    ordenTabulacion();

    connect(cmdAceptar_, &QPushButton::clicked, this, &Lib_FrmCons3::aceptar);
    connect(cmdCancelar_, &QPushButton::clicked, this, &Lib_FrmCons3::cancelar);
    connect(cmdNueva_, &QPushButton::clicked, this, &Lib_FrmCons3::busquedaOriginal);
    connect(cmdTodos_, &QPushButton::clicked, this, &Lib_FrmCons3::marcarTodos);
    connect(cmdNuevo_, &QPushButton::clicked, this, &Lib_FrmCons3::nuevo);
    connect(lista_, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) aceptar();
    });
    connect(lista_->header(), &QHeaderView::sectionClicked, this, &Lib_FrmCons3::clicEncabezado);
    // The boxes follow their sections whenever a column is resized, the header's geometry changes
    // or the list scrolls sideways.
    connect(lista_->header(), &QHeaderView::sectionResized, this, [this] { colocarCajas(); });
    connect(lista_->header(), &QHeaderView::geometriesChanged, this, [this] { colocarCajas(); });
    connect(lista_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { colocarCajas(); });

    // Key preview: the window sees the keys before its controls.
    lista_->installEventFilter(this);
    // The buttons are filtered too, so that Enter, Escape and F12 keep their window-wide meaning
    // while a button has the focus.
    for (QPushButton* b : {cmdTodos_, cmdNuevo_, cmdAceptar_, cmdCancelar_, cmdNueva_}) b->installEventFilter(this);
}

// Without this delete, the view would be destroyed only by QDialog's destructor, which runs after
// the modelo_ member has already been destroyed. Setting lista_ to null makes colocarCajas return
// at once if a late signal arrives.
Lib_FrmCons3::~Lib_FrmCons3()
{
    // The model outlives the view's last look at it.
    delete lista_;
    lista_ = nullptr;
}

QComboBox* Lib_FrmCons3::caja(int i) const
{
    // Any index outside the boxes created so far, negative included, gives null.
    if (i < 0 || i >= cajas()) return nullptr;
    return cajas_[static_cast<size_t>(i)];
}

// Creates every missing box up to index i, each one capturing its own index n for its signals; an
// existing box is returned as it is.
QComboBox* Lib_FrmCons3::crearCaja(int i)
{
    if (i < cajas()) return cajas_[static_cast<size_t>(i)];
    QWidget* fila = picFields_->findChild<QWidget*>(QStringLiteral("filaCajas"));
    while (cajas() <= i) {
        const int n = cajas();
        auto* c = new QComboBox(fila);
        c->setObjectName(QStringLiteral("CmbSearch%1").arg(n));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        // Without a completer, the text typed is exactly what cambioCaja searches for.
        c->setCompleter(nullptr);
        c->installEventFilter(this);
        if (c->lineEdit()) c->lineEdit()->installEventFilter(this);
        // Both typing and picking an entry from the drop-down run the incremental search for this
        // box's column.
        connect(c, &QComboBox::editTextChanged, this, [this, n] { cambioCaja(n); });
        connect(c, &QComboBox::activated, this, [this, n] { cambioCaja(n); });
        cajas_.push_back(c);
        // This runs after push_back because caja(n) checks n against the number of boxes; it gives
        // the new box the unfocused white base.
        cajaDesenfocada(n);
    }
    ordenTabulacion();
    return cajas_[static_cast<size_t>(i)];
}

void Lib_FrmCons3::ordenTabulacion()
{
    // Search boxes, the list, then the buttons from the bottom bar up.
    if (!cmdAceptar_) return;   // still building
    // Tab goes through the boxes in column order, then the list, then the buttons.
    std::vector<QWidget*> orden(cajas_.begin(), cajas_.end());
    for (QWidget* w : std::initializer_list<QWidget*>{lista_, cmdAceptar_, cmdCancelar_, cmdNueva_, cmdTodos_, cmdNuevo_}) orden.push_back(w);
    for (size_t i = 1; i < orden.size(); ++i) QWidget::setTabOrder(orden[i - 1], orden[i]);
}

void Lib_FrmCons3::showEvent(QShowEvent* ev)
{
    QDialog::showEvent(ev);
    // Spontaneous shows, such as a restore from minimised, leave the focus where the operator had
    // it.
    if (ev->spontaneous()) return;
    // The keyboard starts where the operator types: the list (its letters go
    // to the search box), or the first search box when it holds a filter.
    if (!FiltroInicial.trimmed().isEmpty() && caja(0) && caja(0)->isVisible()) caja(0)->setFocus(Qt::OtherFocusReason);
    else lista_->setFocus(Qt::OtherFocusReason);
}

// The width in pixels that lets `letras` characters show. It is the largest of three widths: the
// cell as the style measures it, the header title, and the box with the same text plus 50 twips.
// colocarCajas later takes those 50 twips back off, so the box still gets the width it needs. With
// zero letters, the sample string is empty.
int Lib_FrmCons3::anchoMinimoColumna(int columna, int letras) const
{
    const QString muestra(letras, QLatin1Char('X'));
    // The cell as the list draws it: its font, its margins, its check box.
    lista_->ensurePolished();
    QStyleOptionViewItem celda;
    celda.initFrom(lista_->viewport());
    celda.font = lista_->font();
    celda.fontMetrics = QFontMetrics(celda.font);
    celda.text = muestra;
    celda.features = QStyleOptionViewItem::HasDisplay;
    // Only column 0 carries the check box, and only when the model shows marks.
    if (columna == 0 && modelo_->casillas()) celda.features |= QStyleOptionViewItem::HasCheckIndicator;
    celda.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    celda.textElideMode = lista_->textElideMode();
    celda.decorationSize = lista_->iconSize();
    int ancho = lista_->style()->sizeFromContents(QStyle::CT_ItemViewItem, &celda, QSize(), lista_).width();
    // The title, with room for the sort arrow.
    ancho = std::max(ancho, lista_->header()->sectionSizeHint(columna));
    // The search box above shows as many characters as the column, beside its arrow.
    if (QComboBox* c = caja(columna)) {
        c->ensurePolished();
        QStyleOptionComboBox caja;
        caja.initFrom(c);
        caja.editable = true;
        caja.frame = c->hasFrame();
        const QSize texto(c->fontMetrics().horizontalAdvance(muestra), c->fontMetrics().height());
        const int anchoCaja = c->style()->sizeFromContents(QStyle::CT_ComboBox, &caja, texto, c).width();
        ancho = std::max(ancho, anchoCaja + twipsAPixeles(50));
    }
    return ancho;
}

datos::DB_Dll& Lib_FrmCons3::base()
{
    // With UsarUDBC set, a second connection is opened on first use with the session's provider,
    // server, database and credentials. It is then reused for as long as the window lives; once
    // UsarUDBC is cleared, the session connection is returned again.
    if (!UsarUDBC) return datos::gDB();
    if (!udbc_) {
        // A second connection with the session's parameters.
        udbc_ = std::make_unique<datos::DB_Dll>();
        const datos::DB_Dll& s = datos::gDB();
        udbc_->gProveedor = s.gProveedor;
        udbc_->gServidor = s.gServidor;
        udbc_->gDBName = s.gDBName;
        udbc_->gUsuario = s.gUsuario;
        udbc_->gUserPassWord = s.gUserPassWord;
        udbc_->OpenServerADODB(false, 3, QString(), false, true);
    }
    return *udbc_;
}

int Lib_FrmCons3::twipsAPixeles(double twips) const
{
    // There are 1440 twips to an inch. At 96 dpi, 50 twips is 50 × 96 / 1440 = 3.33, which rounds
    // to 3 px, and 360 twips is 24 px.
    return qRound(twips * logicalDpiX() / 1440.0);
}

double Lib_FrmCons3::pixelesATwips(int pixeles) const
{
    // The inverse of twipsAPixeles, rounded to whole twips; for example, 100 px at 96 dpi is 1500
    // twips.
    return std::round(pixeles * 1440.0 / logicalDpiX());
}

int Lib_FrmCons3::anchoColumnaTwips(int columna) const
{
    return static_cast<int>(pixelesATwips(lista_->header()->sectionSize(columna)));
}

int Lib_FrmCons3::filaSeleccionada() const
{
    const QModelIndexList s = lista_->selectionModel()->selectedRows();
    // The list allows a single selection only, so the first selected row is the only one.
    if (s.isEmpty()) return -1;
    return s.first().row();
}

void Lib_FrmCons3::seleccionarFila(int fila)
{
    // An out-of-range row, for example 0 on an empty list, clears the selection instead of
    // selecting.
    if (fila < 0 || fila >= modelo_->filas()) {
        lista_->selectionModel()->clearSelection();
        return;
    }
    const QModelIndex i = modelo_->index(fila, 0);
    lista_->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lista_->scrollTo(i);
}

QString Lib_FrmCons3::valorColumna(int fila, int k) const
{
    // Column 1 is the row's own text, column k > 1 its sub-item k - 1: both are cell k - 1.
    return modelo_->celda(fila, k - 1);
}

// Gives the 1-based column whose title matches after trimming, ignoring case, or 0 when none does.
// The first match wins. Titles can be configured price names (see Encolumnar), so a PRECIOn field
// is then found by its configured title.
int Lib_FrmCons3::IndiceColumna(const QString& Columna) const
{
    const QString buscada = Columna.trimmed();
    for (int i = 0; i < modelo_->columnas(); ++i)
        if (modelo_->titulo(i).trimmed().compare(buscada, CI) == 0) return i + 1;
    return 0;
}

long Lib_FrmCons3::Busqueda(int Clave, const QString& QueValor)
{
    // The callers treat 0 as no match and r - 1 as the row found; Clave is the 0-based column
    // index of the box.
    return modelo_->buscar(Clave, QueValor) + 1;
}

// ---------------------------------------------------------------------------
// Load

void Lib_FrmCons3::cargar()
{
    using datos::paso;
    using datos::Siguiente;
    // This is cleared so that descargar saves the widths again after a reload.
    descargada_ = false;

    // 1-2
    if (paso([&] {
            // Decided once per load; it also matches inside quoted names. recibirFila and
            // informarFaltante read it.
            esArticulos_ = escaner::contiene(SQL, QStringLiteral("articulos"), escaner::Alcance::CodigoYNombres);
            // Each load starts with empty result collections and no returned value.
            Valores = std::make_shared<Coleccion>();
            Cantidades = std::make_shared<Coleccion>();
            ValorDevuelto = ado::Variant();
            modelo_->limpiarFilas();
            // The font is set before the columns are measured, because anchoMinimoColumna measures
            // in the list's font.
            QFont f = lista_->font();
            f.setBold(true);
            f.setPointSize(10);
            lista_->setFont(f);
        }, manejadorCarga) == Siguiente::Salir)
        return;
    // 3: the plain lists of the lookup class carry no statement.
    if (SQL.trimmed().isEmpty()) return;

    // 4-5
    if (paso([&] {
            // The trailing blank guarantees a blank after a table name that ends the statement, so
            // that the indexOf below finds one.
            SQL += QLatin1Char(' ');
            // For example, in "select a from clientes ", "from" is at index 9, so p = 10; the
            // blank after index 14 is at index 22, so q = 23 and largo = 9. mid(13, 9) is "
            // clientes", which trims to "clientes".
            const qsizetype p = escaner::Lectura(SQL).busca(QStringLiteral("from")) + 1;   // 1-based, 0 when absent
            const qsizetype q = SQL.indexOf(QLatin1Char(' '), p + 4) + 1;         // blank from position p + 5
            const qsizetype largo = q - (p + 4);
            tablaConsulta_ = largo > 0 ? SQL.mid(p + 3, largo).trimmed() : QString();
        }, manejadorCarga) == Siguiente::Salir)
        return;
    if (paso([&] {
            // sqlOriginal_ keeps the first statement of the window, which busquedaOriginal
            // restores; sqlBase_ restarts from every statement loaded.
            if (sqlOriginal_.isEmpty()) sqlOriginal_ = SQL;
            sqlBase_ = SQL;
        }, manejadorCarga) == Siguiente::Salir)
        return;

    // 6
    datos::DB_Dll* db = nullptr;
    if (paso([&] {
            db = &base();
            QString sentencia = SQL;   // the data routines may rewrite their copy
            // The buffer, the field positions and the pending failure are reset before the
            // statement runs, because the reader callback fills them while AbrirRecordset is still
            // executing.
            leidas_.vaciar();
            indices_ = {};
            falloLectura_.reset();
            rs_ = std::make_shared<ado::Recordset>();
            rs_->fijarLector([this](const std::vector<ado::Columna>& c, const ado::Fila& f) { recibirFila(c, f); });
            db->AbrirRecordset(sentencia, rs_, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
        }, manejadorCarga) == Siguiente::Salir)
        return;
    // Only a recordset whose State is 1 gets columns and rows.
    const bool abierto = rs_ && rs_->State() == 1;

    // 7-8: a statement the database rejected has been reported already.
    if (paso([&] { modelo_->fijarCasillas(CheckBoxes); }, manejadorCarga) == Siguiente::Salir) return;
    if (abierto) {
        if (paso([&] { Encolumnar(); }, manejadorCarga) == Siguiente::Salir) return;
        if (paso([&] { Leer(); }, manejadorCarga) == Siguiente::Salir) return;
    } else {
        // A statement that failed half way leaves no rows behind.
        leidas_.vaciar();
        modelo_->limpiarColumnas();
    }
    // 9
    if (paso([&] {
            // With the flag false, the first header click after a load sorts descending.
            descendente_ = false;
            if (OrdenarPorLwv) modelo_->ordenar(0, Qt::AscendingOrder);
            // As the classic list, the first row starts selected.
            seleccionarFila(0);
        }, manejadorCarga) == Siguiente::Salir)
        return;
    // 10
    if (paso([&] {
            // Setting the text fires editTextChanged, so cambioCaja(0) moves the selection from
            // row 0 to the first row matching the filter.
            if (!FiltroInicial.trimmed().isEmpty()) caja(0)->setEditText(FiltroInicial);
        }, manejadorCarga) == Siguiente::Salir)
        return;
    // 11
    if (paso([&] {
            if (db && rs_) db->CierraRecordset(rs_);
            rs_.reset();
        }, manejadorCarga) == Siguiente::Salir)
        return;
    // 12
    if (paso([&] { LeeAnchosColumnas(); }, manejadorCarga) == Siguiente::Salir) return;
    paso([&] { CalcularAncho(); }, manejadorCarga);
}

// Builds one column and one tagged search box per field, each box wide enough for x characters. x
// starts from the field's defined size, is 12 for currency and numeric fields, and is clamped to 0
// to 60. For example, a 100-character field gets 60 and a currency field gets 12; with
// ValoresDefault "@10" outside article statements, the 12 becomes 22. Because the 10 is added
// after the clamp, x can reach 70.
void Lib_FrmCons3::Encolumnar()
{
    modelo_->limpiarColumnas();
    try {
        const bool articulosSentencia =
            escaner::contiene(SQL, QStringLiteral("V_MA_ARTICULOS"), escaner::Alcance::CodigoYNombres)
            || escaner::contiene(SQL, QStringLiteral("STK_MA_ARTICULOS"), escaner::Alcance::CodigoYNombres);
        const long n = rs_->FieldCount();
        std::vector<int> anchos;
        for (long g = 0; g < n; ++g) {
            ado::Field campo = rs_->Fields(g);
            long x = campo.DefinedSize();
            const long tipoCampo = campo.Type();
            if (tipoCampo == ado::tipo::Currency || tipoCampo == ado::tipo::Numeric) x = 12;
            x = std::clamp(x, 0L, 60L);

            QComboBox* c = crearCaja(static_cast<int>(g));   // an existing box is reused
            // nuevaBusqueda reads this field name to build its LIKE condition.
            c->setProperty(kCampo, campo.Name());
            c->setVisible(true);

            QString titulo = campo.Name();
            if (articulosSentencia) {
                // PRECIO1 to PRECIO8 show the configured price class names instead of their field
                // names.
                for (int p = 1; p <= 8; ++p)
                    if (titulo.compare(QStringLiteral("PRECIO%1").arg(p), CI) == 0)
                        titulo = datos::Cfg(QStringLiteral("NOM_PCLASE%1").arg(p));
            } else if (ValoresDefault == QLatin1String("@10")) {
                x += 10;
            }
            modelo_->agregarColumna(titulo);
            // x letters "X" in the font the cells are drawn with, so x characters show.
            anchos.push_back(anchoMinimoColumna(static_cast<int>(g), static_cast<int>(x)));
        }
        // The sections are resized only after every column exists.
        for (size_t i = 0; i < anchos.size(); ++i) lista_->header()->resizeSection(static_cast<int>(i), anchos[i]);
        // Boxes beyond the field count are hidden, except box 0, which stays even when the
        // statement has no fields.
        for (int i = static_cast<int>(n); i < cajas(); ++i) if (i > 0) cajas_[static_cast<size_t>(i)]->setVisible(false);
    } catch (const std::exception& e) {
        // A failure part way leaves the columns already added, and loading goes on.
        velmora::MsgBox(datos::comoFallo(e).Description());
    }
}

// Called once for each row while the statement runs. On the first row, the positions of the
// returned field, PUNTOPEDIDO and Stock are looked up by name, ignoring case, and a missing field
// gives -1. An empty row is ignored.
void Lib_FrmCons3::recibirFila(const std::vector<ado::Columna>& columnas, const ado::Fila& valores)
{
    const long n = static_cast<long>(valores.size());
    if (n == 0) return;
    try {
        if (!indices_.listos) {
            // Fields found by name once: a field the statement lacks is passed over.
            auto indiceDe = [&](const QString& nombre) -> long {
                for (size_t i = 0; i < columnas.size(); ++i)
                    if (columnas[i].nombre.compare(nombre, CI) == 0) return static_cast<long>(i);
                return -1;
            };
            indices_.devuelto = CheckBoxes ? indiceDe(CampoDevuelto.trimmed()) : -1;
            indices_.punto = esArticulos_ ? indiceDe(QStringLiteral("PUNTOPEDIDO")) : -1;
            indices_.stock = esArticulos_ ? indiceDe(QStringLiteral("Stock")) : -1;
            indices_.colores = esArticulos_ && MuestraStock.trimmed().compare(QLatin1String("SI"), CI) == 0;
            indices_.listos = true;
        }
        const ado::Variant* niveles[] = {&StkNivel1, &StkNivel2, &StkNivel3, &StkNivel4};
        bool coloreada = false;
        QColor color;
        // Both positions are checked against this row's size, so a short row leaves the row
        // uncoloured.
        if (indices_.colores && indices_.punto >= 0 && indices_.stock >= 0 && indices_.punto < n && indices_.stock < n) {
            const int64_t pp = valores[static_cast<size_t>(indices_.punto)].toCurrency();
            const int64_t s = valores[static_cast<size_t>(indices_.stock)].toCurrency();
            // For example, pp = 10 and s = 4 gives level 2, so the colour comes from StkNivel3. pp
            // = 0 with s > 0 gives 0, s above a positive pp gives 1, and every other case, such as
            // s equal to pp or s ≤ 0 with pp = 0, keeps 3.
            int nivel = 3;
            if (pp == 0 && s > 0) nivel = 0;
            else if (pp > 0 && s > pp) nivel = 1;
            else if (pp > 0 && s < pp) nivel = 2;
            const QString c = niveles[nivel]->toText();
            // A blank level setting leaves the row in the list's own colours.
            if (!c.trimmed().isEmpty()) {
                coloreada = true;
                color = colorOle(velmora::TextoANumero(c));
            }
        }
        bool marcada = false;
        if (indices_.devuelto >= 0 && indices_.devuelto < n && !ValoresDefault.isEmpty()) {
            const QString clave = velmora::CampoATexto(valores[static_cast<size_t>(indices_.devuelto)]).trimmed();
            // This is a substring test on ValoresDefault, ignoring case, so a key "12" is also
            // found inside "112".
            marcada = !clave.isEmpty() && ValoresDefault.contains(clave, CI);
        }
        leidas_.empezarFila(marcada, coloreada, color);
        // A text cell is read where it stands, without copies of its own.
        if (const QString* t = valores[0].textoPropio()) leidas_.agregarCelda(QStringView(*t).trimmed());
        else leidas_.agregarCelda(QStringView(velmora::CampoATexto(valores[0])).trimmed());
        for (long i = 1; i < n; ++i) {
            const ado::Variant& v = valores[static_cast<size_t>(i)];
            const QString* t = v.textoPropio();
            if (const auto ajustado = t ? velmora::AjustaTextoSinCopia(*t) : std::nullopt) leidas_.agregarCelda(*ajustado);
            else leidas_.agregarCelda(velmora::AjustaTexto(velmora::CampoATexto(v)));
        }
    } catch (const std::exception& e) {
        // Reported once the reading is over: the engine is still stepping.
        if (!falloLectura_) falloLectura_ = datos::comoFallo(e);
    }
}

void Lib_FrmCons3::Leer(long, long)
{
    // The rows came while the statement ran (recibirFila): they go to the list
    // in one piece, after its columns.
    modelo_->agregarBloque(std::move(leidas_));
    if (falloLectura_) {
        const ado::Fallo f = *falloLectura_;
        falloLectura_.reset();
        datos::ReportaError(f, std::nullopt, QStringLiteral("FORM_LOAD"));
    }
}

// The window is the column widths plus 360 twips, plus another 280 twips. When the column widths
// plus 720 twips reach the screen width, the window is the screen width less 480 twips instead. At
// 96 dpi, 600 px of columns on a 1920 px screen give 600 + 24 + 19 = 643 px.
void Lib_FrmCons3::CalcularAncho()
{
    int total = 0;
    for (int i = 0; i < modelo_->columnas(); ++i) total += lista_->header()->sectionSize(i);
    colocarCajas();
    const int anchoLista = total + twipsAPixeles(360);
    // Without a screen, 1024 px is used as the available width.
    const int pantalla = screen() ? screen()->availableGeometry().width() : 1024;
    const int ancho = anchoLista + twipsAPixeles(360) >= pantalla ? pantalla - twipsAPixeles(480) : anchoLista + twipsAPixeles(280);
    resize(ancho, height());
}

void Lib_FrmCons3::colocarCajas()
{
    if (!lista_) return;
    // sectionViewportPosition already includes the horizontal scroll, and adding the viewport's x
    // turns it into a position within the box row.
    const int x0 = lista_->viewport()->geometry().x();
    const int menos = twipsAPixeles(50);
    for (int i = 0; i < modelo_->columnas() && i < cajas(); ++i) {
        QComboBox* c = cajas_[static_cast<size_t>(i)];
        // Each box is 50 twips narrower than its section but never under 8 px; boxes beyond the
        // column count are left where they are.
        const int ancho = std::max(8, lista_->header()->sectionSize(i) - menos);
        c->setGeometry(x0 + lista_->header()->sectionViewportPosition(i), 0, ancho, c->sizeHint().height());
    }
}

void Lib_FrmCons3::resizeEvent(QResizeEvent* ev)
{
    QDialog::resizeEvent(ev);
    colocarCajas();
}

// ---------------------------------------------------------------------------
// Buttons

void Lib_FrmCons3::aceptar()
{
    // A return inside the step leaves only the step: the dialog is still accepted when no row is
    // selected or no column matches. With marks shown, Valores receives the CampoDevuelto value of
    // every marked row, the first title being used when CampoDevuelto is empty.
    auto manejador = [](const ado::Fallo& f) { return datos::ReportaError(f, std::nullopt, QStringLiteral("CmdAceptar_Click")); };
    if (datos::paso([&] {
            if (!Valores) Valores = std::make_shared<Coleccion>();
            if (CheckBoxes) {
                if (CampoDevuelto.isEmpty()) CampoDevuelto = modelo_->titulo(0);
                const int k = IndiceColumna(CampoDevuelto);
                if (k <= 0) return;
                for (int f = 0; f < modelo_->filas(); ++f)
                    if (modelo_->marcada(f)) Valores->Add(ado::Variant(valorColumna(f, k)));
                return;
            }
            const int f = filaSeleccionada();
            if (f < 0) return;
            if (CmpsDevueltos) {
                // Each field name in CmpsDevueltos adds that column's value of the selected row,
                // in order; names with no matching column are skipped.
                for (const ado::Variant& nombre : CmpsDevueltos->valores()) {
                    const int k = IndiceColumna(nombre.toText());
                    if (k > 0) Valores->Add(ado::Variant(valorColumna(f, k)));
                }
            }
            QString valor;
            if (!CampoDevuelto.trimmed().isEmpty()) {
                const int k = IndiceColumna(CampoDevuelto);
                if (k > 0) valor = valorColumna(f, k);
            }
            // The value is an empty string when CampoDevuelto is blank or names no column.
            ValorDevuelto = ado::Variant(valor);
        }, manejador) == datos::Siguiente::Salir)
        return;
    done(QDialog::Accepted);
}

void Lib_FrmCons3::cancelar()
{
    // The caller sees an empty value and null collections; cargar and aceptar recreate Valores
    // when it is needed.
    ValorDevuelto = ado::Variant(QString());
    CmpsDevueltos.reset();
    Valores.reset();
    // This calls the base reject directly; calling this->reject would loop back into cancelar.
    QDialog::reject();
}

void Lib_FrmCons3::reject()
{
    // Closing the window and Qt's own Escape handling come through here, so they clear the results
    // too.
    cancelar();
}

void Lib_FrmCons3::busquedaOriginal()
{
    // This restores the first statement of the window and loads it again, which also drops every
    // narrowing made with F5.
    datos::pasoSilencioso([&] { SQL = sqlOriginal_; });
    datos::pasoSilencioso([&] { cargar(); });
    datos::pasoSilencioso([&] { caja(0)->setFocus(); });
}

void Lib_FrmCons3::marcarTodos()
{
    modelo_->invertirMarcas();
}

void Lib_FrmCons3::nuevo()
{
    // The maintenance program of the listed table; the window neither waits nor reloads.
    nuevoDesdeTabla(tablaConsulta_);
}

void Lib_FrmCons3::clicEncabezado(int columna)
{
    // One direction flag is shared by all columns. After a load, clicking column 2 sorts it
    // descending, and then clicking column 3 sorts that one ascending.
    descendente_ = !descendente_;
    modelo_->ordenar(columna, descendente_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    lista_->header()->setSortIndicatorShown(true);
    lista_->header()->setSortIndicator(columna, descendente_ ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// ---------------------------------------------------------------------------
// Search boxes

void Lib_FrmCons3::cambioCaja(int i)
{
    datos::pasoSilencioso([&] {
        QComboBox* c = caja(i);
        if (!c) return;
        // The round-trip through text gives back i, so box i searches column i; without a match
        // the selection stays where it was.
        const int k = velmora::TextoAEntero(QString::number(i));
        const long r = Busqueda(k, c->currentText().trimmed());
        if (r != 0) seleccionarFila(static_cast<int>(r - 1));
    });
}

void Lib_FrmCons3::cajaEnfocada(int i)
{
    // Typing on the list goes to the last box that had the focus.
    indiceBusqueda_ = i;
    if (QComboBox* c = caja(i)) {
        QPalette p = c->palette();
        // Read as an OLE colour, 0xFFFF00 is RGB 0, 255, 255.
        p.setColor(QPalette::Base, colorOle(0xFFFF00));
        c->setPalette(p);
        if (c->lineEdit()) c->lineEdit()->setPalette(p);
    }
}

void Lib_FrmCons3::cajaDesenfocada(int i)
{
    if (QComboBox* c = caja(i)) {
        QPalette p = c->palette();
        // White, the base every box starts with.
        p.setColor(QPalette::Base, colorOle(0xFFFFFF));
        c->setPalette(p);
        if (c->lineEdit()) c->lineEdit()->setPalette(p);
    }
}

// Narrows the statement by box i's field with a LIKE pattern and loads again. For example, "select
// * from clientes order by nombre " with the text "ana" in LIKE mode becomes sqlBase_ "select *
// from clientes " plus " where nombre like '%ana%' " plus "order by nombre ". Blanks in the text
// turn into "%"; in the other mode, "*" becomes "%" and the match is by prefix.
void Lib_FrmCons3::nuevaBusqueda(int i)
{
    using datos::pasoSilencioso;
    QComboBox* c = caja(i);
    // The plain lists have no statement to narrow.
    if (!c || SQL.trimmed().isEmpty()) return;

    pasoSilencioso([&] { sufijoOrden_.clear(); });
    // Clauses and table names are read from the statement's own words: the
    // text of an earlier search is a literal and decides nothing.
    const escaner::Lectura lectura(SQL);
    pasoSilencioso([&] {
        // p and g are positions in SQL, which is why sqlBase_ is cut from SQL and not from its
        // earlier value.
        const qsizetype p = lectura.buscaClausula({"order", "by"});
        if (p >= 0) {
            sufijoOrden_ = SQL.mid(p);
            sqlBase_ = SQL.left(p);
        }
    });
    pasoSilencioso([&] {
        // When both clauses appear, GROUP BY comes first, so this later step widens the tail to
        // hold both clauses.
        const qsizetype g = lectura.buscaClausula({"group", "by"});
        if (g >= 0) {
            const QString resto = SQL.mid(g);
            if (!resto.trimmed().isEmpty()) sufijoOrden_ = resto;
            sqlBase_ = SQL.left(g);
        }
    });
    QString prefijo;
    pasoSilencioso([&] {
        const escaner::Lectura base(sqlBase_);
        // When both names appear, the v_ma_articulos prefix wins, because it is assigned last.
        if (base.contiene(QStringLiteral("stk_ma_articulos"), escaner::Alcance::CodigoYNombres)) prefijo = QStringLiteral("stk_ma_articulos.");
        if (base.contiene(QStringLiteral("v_ma_articulos"), escaner::Alcance::CodigoYNombres)) prefijo = QStringLiteral("v_ma_articulos.");
    });
    // Only a WHERE at parenthesis depth 0 counts, so a WHERE inside a subquery still gets " where
    // " added.
    const QString conector = lectura.buscaClausula({"where"}) >= 0 ? QStringLiteral(" and ") : QStringLiteral(" where ");
    pasoSilencioso([&] {
        const QString f = c->property(kCampo).toString();
        QString t = c->currentText();
        // The typed text goes inside the pattern's quotes with its own quotes
        // doubled: the pattern stays one literal whatever the operator types.
        if (CfgUsaConsultaLIKE) {
            SQL = sqlBase_ + conector + prefijo + f + QStringLiteral(" like '%") + datos::patronLike(velmora::Reemplaza(t, QStringLiteral(" "), QStringLiteral("%")))
                  + QStringLiteral("%' ") + sufijoOrden_;
        } else {
            t = velmora::Reemplaza(t, QStringLiteral("*"), QStringLiteral("%"));
            c->setEditText(t);
            SQL = sqlBase_ + conector + prefijo + f + QStringLiteral(" like '") + datos::patronLike(t) + QStringLiteral("%' ") + sufijoOrden_;
        }
    });
    pasoSilencioso([&] { c->setEditText(QString()); });
    // The narrowed statement becomes the base, so a second F5 adds its condition with " and " to
    // the first one.
    pasoSilencioso([&] { sqlBase_ = SQL; });
    pasoSilencioso([&] { cargar(); });
}

// ---------------------------------------------------------------------------
// Keys

void Lib_FrmCons3::teclaLista(int codigo, bool shift)
{
    // Acts on classic key codes. Space toggles the mark in mark mode and Enter accepts. Insert and
    // Delete adjust the "**Cantidad**" column when UsaCantidades is set. Printable keys,
    // Backspace, Space outside mark mode and F1 to F14 move the focus to the last focused search
    // box.
    auto manejador = [](const ado::Fallo& f) { return datos::ReportaError(f, std::nullopt, QStringLiteral("ListView1_KeyDown")); };
    using datos::paso;
    using datos::Siguiente;

    if (codigo == 32 && CheckBoxes) {
        const int f = filaSeleccionada();
        if (f >= 0) modelo_->marcar(f, !modelo_->marcada(f));
        return;
    }
    if (codigo == 13) {
        aceptar();
        return;
    }
    if (UsaCantidades && (codigo == 45 || codigo == 46)) {
        const int k = IndiceColumna(QStringLiteral("**") + QStringLiteral("Cantidad") + QStringLiteral("**"));
        const int f = filaSeleccionada();
        if (k <= 0 || f < 0) return;
        const int col = k - 1;
        paso([&] {
            const QString texto = modelo_->celda(f, col);
            if (codigo == 45 && shift) {
                const std::optional<QString> r = velmora::operador().InputBox(QStringLiteral("Ingrese la Cantidad del Articulo..."),
                                                                              QStringLiteral("Carga de Datos"), texto);
                // A cancelled or zero answer stores "0.00"; any answer marks the row.
                const double v = r ? ado::valorNumerico(*r) : 0.0;
                modelo_->fijarCelda(f, col, v == 0 ? QStringLiteral("0.00") : QString::number(v, 'f', 2));
                modelo_->marcar(f, true);
            } else if (codigo == 45) {
                modelo_->fijarCelda(f, col, QString::number(ado::valorNumerico(texto) + 1, 'f', 1));
                modelo_->marcar(f, true);
            } else if (!shift) {
                // For example, "2.0" becomes 1.0, while "1.0" reaches 0, which unmarks the row and
                // stores "0.00". Shift with Delete changes nothing.
                const double v = ado::valorNumerico(texto) - 1;
                modelo_->fijarCelda(f, col, QString::number(v, 'f', 1));
                if (!(v > 0)) {
                    modelo_->marcar(f, false);
                    modelo_->fijarCelda(f, col, QStringLiteral("0.00"));
                }
            }
        }, manejador);
        return;
    }
    QComboBox* c = caja(indiceBusqueda_);
    if (!c) return;
    if (codigo >= 47 && codigo <= 93) {
        paso([&] {
            c->setFocus();
            cajaEnfocada(indiceBusqueda_);
            // The character with the key's code is appended, so letters go in as upper case.
            c->setEditText(c->currentText() + QChar(codigo));
        }, manejador);
        return;
    }
    // From codigoClasico, only F1 to F14 land in 97 to 125: they move the focus to the box without
    // adding text, so F5 pressed on the list does not start a search.
    if ((codigo >= 97 && codigo <= 125) || codigo == 8 || (codigo == 32 && !CheckBoxes)) {
        paso([&] {
            c->setFocus();
            cajaEnfocada(indiceBusqueda_);
            if (codigo == 32) c->setEditText(c->currentText() + QLatin1Char(' '));
            else if (codigo == 8) c->setEditText(c->currentText().chopped(c->currentText().isEmpty() ? 0 : 1));
        }, manejador);
    }
}

void Lib_FrmCons3::informarFaltante()
{
    // Only for article statements, checked through the load's flag or through a plain text search
    // of SQL.
    if (!esArticulos_ && !SQL.contains(QLatin1String("articulos"), CI)) return;
    const int f = filaSeleccionada();
    if (f < 0) return;
    const int kId = IndiceColumna(QStringLiteral("idarticulo"));
    const int kDesc = IndiceColumna(QStringLiteral("Descripcion"));
    const QString id = kId > 0 ? valorColumna(f, kId) : QString();
    const QString descripcion = kDesc > 0 ? valorColumna(f, kDesc) : QString();
    const int r = velmora::MsgBox(QStringLiteral("Desea informar el articulo ") + id.trimmed() + QStringLiteral(" ") + descripcion.trimmed()
                                      + QStringLiteral("\r\n") + QStringLiteral("como un faltante de stock?"),
                                  velmora::botones::SiNo + velmora::botones::Pregunta, QStringLiteral("Atención!"));
    if (r != velmora::respuesta::Si) return;
    datos::pasoSilencioso([&] {
        // The row is written through the session connection, not through base(), and a failure
        // shows nothing.
        datos::DB_Dll& db = datos::gDB();
        QString s = QStringLiteral("INSERT INTO V_MV_FALTANTES (FechaHora,IdArticulo,Descripcion,Usuario) values('")
                    + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("','")   // ISO 8601: no server language turns it around
                    + datos::comillas(velmora::AjustaTexto(id, 25)) + QStringLiteral("','") + datos::comillas(descripcion.trimmed())
                    + QStringLiteral("','") + datos::comillas(db.gUsuario) + QStringLiteral("')");
        long n = 0;
        db.EjecutaConsultaSQL(s, n);
    });
}

bool Lib_FrmCons3::eventFilter(QObject* obj, QEvent* ev)
{
    // Focus changes only recolour the box concerned and then go on to the widget.
    if (ev->type() == QEvent::FocusIn || ev->type() == QEvent::FocusOut) {
        for (int i = 0; i < cajas(); ++i) {
            QComboBox* c = cajas_[static_cast<size_t>(i)];
            if (obj == c || obj == c->lineEdit()) {
                if (ev->type() == QEvent::FocusIn) cajaEnfocada(i);
                else cajaDesenfocada(i);
                break;
            }
        }
        return QDialog::eventFilter(obj, ev);
    }
    if (ev->type() != QEvent::KeyPress) return QDialog::eventFilter(obj, ev);
    auto* k = static_cast<QKeyEvent*>(ev);
    const int codigo = codigoClasico(k);
    const bool shift = k->modifiers().testFlag(Qt::ShiftModifier);

    // F12 belongs to the window, whatever control has the focus.
    if (codigo == 123) {
        if (SQL.contains(QLatin1String("articulos"), CI)) {
            informarFaltante();
            return true;
        }
        // Outside article statements, F12 goes on to the control.
        return false;
    }
    if (codigo == 13) {
        if (qobject_cast<QPushButton*>(obj) && obj != cmdAceptar_) return false;   // a focused button answers its own Enter
        aceptar();
        return true;
    }
    if (codigo == 27) {
        cancelar();
        return true;
    }

    int caja_ = -1;
    for (int i = 0; i < cajas(); ++i) {
        QComboBox* c = cajas_[static_cast<size_t>(i)];
        if (obj == c || obj == c->lineEdit()) caja_ = i;
    }
    if (caja_ >= 0) {
        // The combo box passes its keys on to its line edit: act once.
        if (obj != cajas_[static_cast<size_t>(caja_)]) return false;
        if (codigo == 116) {
            nuevaBusqueda(caja_);
            return true;
        }
        // teclaLista has no branch for these codes, so this press only moves the focus to the
        // list; the next arrow press then moves the row.
        if (codigo == 40 || codigo == 38 || codigo == 34 || codigo == 33) {
            teclaLista(codigo, false);
            lista_->setFocus();
            return true;
        }
        return false;
    }
    if (obj == lista_) {
        const bool propia = (codigo == 32) || (UsaCantidades && (codigo == 45 || codigo == 46)) || (codigo >= 47 && codigo <= 93)
                            || (codigo >= 97 && codigo <= 125) || codigo == 8;
        // Keys the window has no rule for, such as the arrows, are left to the list.
        if (!propia) return false;
        teclaLista(codigo, shift);
        return true;
    }
    return QDialog::eventFilter(obj, ev);
}

// ---------------------------------------------------------------------------
// Plain lists of the lookup class

void Lib_FrmCons3::prepararListaSimple(const QString& titulo)
{
    // Sets up the single column of a plain list, with box 0 tagged by the title so it can search
    // it; marks are set before the column, as in cargar.
    modelo_->limpiarColumnas();
    modelo_->fijarCasillas(CheckBoxes);
    modelo_->agregarColumna(titulo);
    QComboBox* c = crearCaja(0);
    c->setProperty(kCampo, titulo);
    c->setVisible(true);
    for (int i = 1; i < cajas(); ++i) cajas_[static_cast<size_t>(i)]->setVisible(false);
    // The column is at least 60 px, and as wide as the viewport when that is wider.
    lista_->header()->resizeSection(0, std::max(60, lista_->viewport()->width()));
}

void Lib_FrmCons3::agregarOpcion(const QString& texto, bool marcada)
{
    ModeloLista::Fila f;
    f.celdas.push_back(texto);
    f.marcada = marcada;
    // Each option is a row with one cell and its own mark.
    modelo_->agregarFila(std::move(f));
}

void Lib_FrmCons3::ocultarNuevaBusqueda()
{
    cmdNueva_->setVisible(false);
    // "&Cancelar" takes the place on the right.
    barra_->setStretch(3, 0);
}

void Lib_FrmCons3::anchoPorCaracteres(int caracteres)
{
    const int pantalla = screen() ? screen()->availableGeometry().width() : 1024;
    // 120 twips per character: for example, 40 characters give 4800 twips, or 320 px at 96 dpi.
    // The result is capped at the screen width and is never under the minimum size hint.
    int ancho = twipsAPixeles(120.0 * caracteres);
    if (ancho >= pantalla) ancho = pantalla;
    resize(std::max(ancho, minimumSizeHint().width()), height());
    // The single column is as wide as the list.
    if (modelo_->columnas() == 1) lista_->header()->resizeSection(0, std::max(60, width() - 40));
    colocarCajas();
}

// ---------------------------------------------------------------------------
// Unload

void Lib_FrmCons3::descargar()
{
    // Runs once per load; cargar clears the flag.
    if (descargada_) return;
    descargada_ = true;
    try {
        // From here on, base() returns the session connection.
        UsarUDBC = false;
        GrabaAnchosColumnas();
        modelo_->limpiarFilas();
    } catch (const std::exception& e) {
        velmora::MsgBox(datos::comoFallo(e).Description(), velmora::botones::Critico, QStringLiteral("Aviso al Operador"));
    }
}

}  // namespace consulta
