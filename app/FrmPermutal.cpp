/*
 * The window that changes the supplier of one purchase order. The operator types branch, number
 * and letter, then the new supplier; Enter on a field validates it and moves on. Validating the
 * letter looks up the pending order, and validating the supplier checks it exists. Once both have
 * passed, the counts of what the change will touch are shown. F2 revalidates every field, asks for
 * confirmation and sends the change through cambiarProveedor. F5 opens the lookup that fits the
 * focused field, F9 the history, and Ctrl+L a bulk run from a file. The validity flags, error_,
 * the focused index and the cached counts are shared between these steps.
 */
#include "FrmPermutal.h"

#include "Apariencia.h"
#include "CambioOC.h"
#include "FrmHistorial.h"
#include "Inicio.h"
#include "Lote.h"
#include "Progreso.h"
#include "Sesion.h"

#include "banner/Dll_Display.h"
#include "companion/Operador.h"
#include "companion/Velmora2.h"
#include "data/DB_Dll.h"
#include "data/Literales.h"
#include "data/Pasos.h"
#include "data/Sesion.h"


#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

namespace app {

namespace {

// The line break used inside message texts.
const QString CRLF = QStringLiteral("\r\n");
const QString kAtencion = QStringLiteral("Atención");
constexpr long kAzul = 0xFF0000;   // classic colour value: blue in the high byte

// Classic key codes the window reacts to.
constexpr int kF2 = 113, kF5 = 116, kF9 = 120, kEsc = 27, kEnter = 13;
// Ctrl+L has no classic code of its own: the letter with the Ctrl bit.
constexpr int kCtrlL = 0x200 | 'L';

// Only the keys the window handles get a code; any other key gives 0, which Form_KeyDown ignores.
// A plain L also gives 0, so the letter still reaches the field.
int codigoClasico(const QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F2: return kF2;
    case Qt::Key_F5: return kF5;
    case Qt::Key_F9: return kF9;
    case Qt::Key_L: return e->modifiers() & Qt::ControlModifier ? kCtrlL : 0;
    case Qt::Key_Escape: return kEsc;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kEnter;
    default: return 0;
    }
}

QString texto(const ado::Variant& v) { return velmora::CampoATexto(v); }

// Unexpected failures of a handler: the description, and the window stays usable.
void informarFallo(const std::exception& e)
{
    // Any std::exception is turned into a Fallo so the message always has a description.
    const ado::Fallo f = datos::comoFallo(e);
    velmora::MsgBox(f.Description(), velmora::botones::Critico + velmora::botones::OK, kAtencion);
}

}  // namespace

// ---------------------------------------------------------------------------------

FrmPermutal::FrmPermutal(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmPermutal"));
    setWindowTitle(QStringLiteral("Cambia Proveedor de una Orden de Compra"));
    setWindowIcon(IconoPng({QStringLiteral(":/permutal/iconos/permutal.png")}));
    // The skin the session chose (the application's sheet) is the window's own
    // before it has controls: they are polished once, not again when the skin
    // is applied to the window.
    if (!qApp->styleSheet().isEmpty()) setStyleSheet(qApp->styleSheet());
    crearControles();
}

FrmPermutal::~FrmPermutal() = default;

void FrmPermutal::crearControles()
{
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(6, 6, 6, 6);
    raiz->setSpacing(4);

    auto* label1 = new QLabel(QStringLiteral("Está utilidad sirve para cambiar el proveedor a una Orden de Compra específica."), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setWordWrap(true);
    raiz->addWidget(label1);

    auto* frame1 = new QFrame(this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    frame1->setFrameShape(QFrame::StyledPanel);
    raiz->addWidget(frame1);
    auto* marco = new QVBoxLayout(frame1);
    marco->setContentsMargins(6, 2, 6, 6);

    toolbar_ = new QToolBar(frame1);
    toolbar_->setObjectName(QStringLiteral("Toolbar1"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar_->setIconSize(QSize(16, 16));
    toolbar_->setMovable(false);
    const struct {
        const char* texto;
        const char* imagen;
    } definicion[] = {
        {"[F5] Consutlar", ":/permutal/iconos/consultar.png"},
        {"[F2] Grabar", ":/permutal/iconos/grabar.png"},
        {"[Esc] Salir", ":/permutal/iconos/salir.png"},
    };
    // Actions are numbered from 1, as Toolbar1_ButtonClick and boton() expect.
    for (int i = 0; i < 3; ++i) {
        QAction* a = toolbar_->addAction(IconoPng({QString::fromLatin1(definicion[i].imagen)}), QString::fromUtf8(definicion[i].texto));
        const int indice = i + 1;
        connect(a, &QAction::triggered, this, [this, indice] { Toolbar1_ButtonClick(indice); });
        // The buttons never take the focus: the lookup works on the field that had it.
        if (QWidget* w = toolbar_->widgetForAction(a)) w->setFocusPolicy(Qt::NoFocus);
        botones_.append(a);
    }
    marco->addWidget(toolbar_);

    auto* filas = new QGridLayout;
    filas->setHorizontalSpacing(6);
    marco->addLayout(filas);

    // Fields are named TxtFields_N from the size of campos_ before the append, so N is the field's
    // index. nombresCampos_ grows in step with campos_, and campoPorNombre and validarCampo rely
    // on both lists sharing the same index. The Tag picks the lookup F5 opens. The event filter
    // routes the field's focus and keys through eventFilter.
    auto nuevoCampo = [&](const char* dataField, const char* tag, int maximo, int ancho) {
        auto* c = new QLineEdit(frame1);
        c->setObjectName(QStringLiteral("TxtFields_%1").arg(campos_.size()));
        c->setProperty("DataField", QString::fromLatin1(dataField));
        nombresCampos_.append(QString::fromLatin1(dataField));
        c->setProperty("Tag", QString::fromLatin1(tag));
        // A zero maximum or width leaves Qt's default in place.
        if (maximo > 0) c->setMaxLength(maximo);
        if (ancho > 0) c->setFixedWidth(ancho);
        c->installEventFilter(this);
        campos_.append(c);
        return c;
    };
    // The control array's order: supplier first, then branch, number, letter.
    QLineEdit* proveedor = nuevoCampo("PROVEEDOR", "PROVEEDORES", 0, 0);
    QLineEdit* sucursal = nuevoCampo("SUCURSAL", "OC", 4, 48);
    QLineEdit* numero = nuevoCampo("NUMERO", "OC", 8, 84);
    QLineEdit* letra = nuevoCampo("LETRA", "OC", 1, 26);

    auto* lblTitulo = new QLabel(QStringLiteral("Orden de Compra (OC):"), frame1);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo_0"));
    auto* filaOC = new QHBoxLayout;
    filaOC->addWidget(sucursal);
    filaOC->addWidget(numero);
    filaOC->addWidget(letra);
    filaOC->addStretch(1);
    filas->addWidget(lblTitulo, 0, 0);
    filas->addLayout(filaOC, 0, 1);

    QFont negrita = font();
    negrita.setBold(true);
    lblDatos_ = new QLabel(QStringLiteral("..."), frame1);
    lblDatos_->setObjectName(QStringLiteral("lblDatos"));
    lblDatos_->setFont(negrita);
    filas->addWidget(lblDatos_, 1, 0, 1, 2);

    auto* lblTitulo2 = new QLabel(QStringLiteral("Cambiar Proveedor por:"), frame1);
    lblTitulo2->setObjectName(QStringLiteral("lblTitulo_1"));
    filas->addWidget(lblTitulo2, 2, 0);
    filas->addWidget(proveedor, 2, 1);

    lblProv_ = new QLabel(QStringLiteral("..."), frame1);
    lblProv_->setObjectName(QStringLiteral("lblProv"));
    lblProv_->setFont(negrita);
    filas->addWidget(lblProv_, 3, 0, 1, 2);

    // What F2 will touch, once the order and the supplier are both checked.
    lblCambios_ = new QLabel(frame1);
    lblCambios_->setObjectName(QStringLiteral("lblCambios"));
    lblCambios_->setWordWrap(true);
    filas->addWidget(lblCambios_, 4, 0, 1, 2);
    filas->setColumnStretch(1, 1);

    picture1_ = new CuadroProgreso(this);
    raiz->addWidget(picture1_);

    // The tab order must match the orden[] cycle in TxtFields_KeyPress.
    setTabOrder(sucursal, numero);
    setTabOrder(numero, letra);
    setTabOrder(letra, proveedor);
    sucursal->setFocus();
    // 5595 x 2565 twips at 15 twips a pixel, with room for the toolbar's texts.
    resize(QSize(420, 200).expandedTo(sizeHint()));
}

// InicializaSistema works on copies of the line, the connection and the cursor. Load fails when it
// leaves the session's database closed, and the skin is only applied after a successful open.
bool FrmPermutal::Form_Load(const QString& lineaComandos)
{
    QString linea = lineaComandos;
    QString conexion;
    long cursor = 3;
    InicializaSistema(linea, conexion, cursor);
    if (!datos::gDB().gOpenFlag) return false;
    AplicaApariencia();
    return true;
}

void FrmPermutal::AplicaApariencia()
{
    AplicaSkin(this);
    AplicaIcono(this);
}

// nullptr when the load failed, so the caller must check before showing the window.
std::unique_ptr<FrmPermutal> FrmPermutal::iniciar(const QString& lineaComandos)
{
    auto ventana = std::make_unique<FrmPermutal>();
    if (!ventana->Form_Load(lineaComandos)) return nullptr;
    return ventana;
}

QLineEdit* FrmPermutal::TxtFields(int indice) const
{
    // Out of range gives null, which Consultar checks before using the focused field.
    return indice >= 0 && indice < campos_.size() ? campos_[indice] : nullptr;
}

QList<QObject*> FrmPermutal::controles() const
{
    QList<QObject*> l;
    for (QLineEdit* c : campos_) l.append(c);
    return l;
}

QAction* FrmPermutal::boton(int indice) const
{
    // The index is 1-based, like the toolbar's.
    return indice >= 1 && indice <= botones_.size() ? botones_[indice - 1] : nullptr;
}

QLineEdit* FrmPermutal::campoPorNombre(const QString& dataField) const
{
    // The fields' names are the window's own and never change: a save asks
    // for them a dozen times, and a property read by name is a lookup in the
    // class tables each time.
    for (qsizetype i = 0; i < nombresCampos_.size(); ++i)
        if (nombresCampos_[i].compare(dataField, Qt::CaseInsensitive) == 0) return campos_[i];
    // The name comparison ignores case, so the lower-case "letra" and "proveedor" used elsewhere
    // still find their fields.
    return nullptr;
}

int FrmPermutal::indiceDe(const QObject* objeto) const
{
    for (int i = 0; i < campos_.size(); ++i)
        if (campos_[i] == objeto) return i;
    // -1 for objects that are not one of the fields; eventFilter passes those on untouched.
    return -1;
}

void FrmPermutal::avisar(const QString& t)
{
    velmora::MsgBox(t, velmora::botones::Critico + velmora::botones::OK, kAtencion);
}

// --- Keys and focus ------------------------------------------------------------------

bool FrmPermutal::eventFilter(QObject* objeto, QEvent* evento)
{
    const int indice = indiceDe(objeto);
    if (indice >= 0) {
        if (evento->type() == QEvent::FocusIn) {
            TxtFields_GotFocus(indice);
        } else if (evento->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(evento);
            // The window sees its keys before the field.
            if (Form_KeyDown(codigoClasico(k))) return true;
            if (codigoClasico(k) == kEnter) {
                TxtFields_KeyPress(indice, kEnter);
                // Enter is consumed here, so the line edit never receives it.
                return true;
            }
        }
    }
    return QWidget::eventFilter(objeto, evento);
}

void FrmPermutal::keyPressEvent(QKeyEvent* evento)
{
    if (Form_KeyDown(codigoClasico(evento))) return;
    QWidget::keyPressEvent(evento);
}

bool FrmPermutal::Form_KeyDown(int tecla)
{
    // true only for the window's own keys; keyPressEvent passes every other key to QWidget.
    switch (tecla) {
    case kF2: Grabar(); return true;
    case kF5: Consultar(); return true;
    case kEsc: Salir(); return true;
    case kF9: Historial(); return true;
    case kCtrlL: CambioPorLote(); return true;
    default: return false;
    }
}

void FrmPermutal::Toolbar1_ButtonClick(int indice)
{
    // The toolbar has no F9 or Ctrl+L buttons; those are reachable only by key.
    switch (indice) {
    case 1: Consultar(); break;
    case 2: Grabar(); break;
    case 3: Salir(); break;
    default: break;
    }
}

void FrmPermutal::Salir()
{
    // Nothing is saved at exit; closing the only window ends the program.
    close();
}

void FrmPermutal::TxtFields_GotFocus(int indice)
{
    campoActual_ = indice;
    // The lookup button is enabled only for a field with a Tag; each of the four fields has one.
    if (QAction* b = boton(1)) b->setEnabled(!TxtFields(indice)->property("Tag").toString().isEmpty());
}

void FrmPermutal::TxtFields_KeyPress(int indice, int codigoTecla)
{
    if (codigoTecla != kEnter) return;
    QLineEdit* c = TxtFields(indice);
    if (!c) return;
    ValidaCampo(c);
    if (error_) return;
    // When the field still has the focus, the usual Enter-as-Tab moves along the tab order.
    if (QApplication::focusWidget() == c) {
        velmora::EnterComoTab(codigoTecla);
        return;
    }
    // Right after a modal list the window may not have the focus back yet, and
    // a Tab would go nowhere: move on directly.
    const int orden[] = {1, 2, 3, 0};
    for (int i = 0; i < 4; ++i)
        if (orden[i] == indice) {
            const int siguiente = orden[(i + 1) % 4];
            TxtFields(siguiente)->setFocus(Qt::TabFocusReason);
            // When setFocus did not take, campoActual_ and the lookup button are updated by hand.
            if (!TxtFields(siguiente)->hasFocus()) TxtFields_GotFocus(siguiente);
            break;
        }
}

// --- Validation ----------------------------------------------------------------------

void FrmPermutal::ValidaCampo(QLineEdit* campo)
{
    // error_ is reset on every call; callers read it afterwards, so a failed check and a thrown
    // failure look the same to them.
    error_ = false;
    try {
        validarCampo(campo);
    } catch (const std::exception& e) {
        informarFallo(e);
        error_ = true;
    }
}

void FrmPermutal::validarCampo(QLineEdit* campo)
{
    if (!campo) return;
    datos::DB_Dll& db = datos::gDB();
    const QString dataField = nombresCampos_.value(campos_.indexOf(campo));
    const QString valor = campo->text();

    if (dataField == QLatin1String("SUCURSAL")) {
        // A typed "12" becomes "0012", so the order id built from the letter field has fixed
        // widths.
        campo->setText(FormatoCeros(valor, 4));
    } else if (dataField == QLatin1String("NUMERO")) {
        campo->setText(FormatoCeros(valor, 8));
    } else if (dataField == QLatin1String("LETRA")) {
        // The id is the three fields side by side: "0001" + "00000123" + "A" gives
        // "000100000123A". Consultar splits it again as 4, 8 and 1 characters.
        const QString id = campoPorNombre(QStringLiteral("SUCURSAL"))->text() + campoPorNombre(QStringLiteral("NUMERO"))->text()
                           + campoPorNombre(QStringLiteral("LETRA"))->text();
        // The flag and the counts are cleared before the lookup, so a failed order leaves no scope
        // from an earlier one.
        ocValida_ = false;
        lblCambios_->clear();
        const OCPendiente oc = buscarOC(db, id);
        if (oc.existe) {
            lblDatos_->setText(QStringLiteral("Proveedor Actual: (") + oc.cuenta + QStringLiteral(") ") + oc.nombre);
            ocValida_ = true;
            mostrarAlcance();
        } else {
            lblDatos_->setText(QStringLiteral("..."));
            avisar(textos::OCInvalida);
            error_ = true;
        }
    } else if (dataField == QLatin1String("PROVEEDOR")) {
        // The same reset for the supplier: a failed check leaves the label at "..." and the flag
        // false.
        lblProv_->setText(QStringLiteral("..."));
        proveedorValido_ = false;
        lblCambios_->clear();
        QString nombre;
        const QString mensaje = verificarProveedor(db, valor, &nombre);
        if (!mensaje.isEmpty()) {
            avisar(mensaje);
            error_ = true;
            return;
        }
        lblProv_->setText(nombre);
        proveedorValido_ = true;
        mostrarAlcance();
    }
}

void FrmPermutal::mostrarAlcance()
{
    // Counts are shown only when the order and the supplier have both passed their checks.
    if (!ocValida_ || !proveedorValido_) return;
    const QString id = campoPorNombre(QStringLiteral("SUCURSAL"))->text() + campoPorNombre(QStringLiteral("NUMERO"))->text()
                       + campoPorNombre(QStringLiteral("LETRA"))->text();
    // The key for the cached counts pairs the order and the supplier, joined by a newline.
    const QString par = id + QLatin1Char('\n') + campoPorNombre(QStringLiteral("PROVEEDOR"))->text();
    // During F2's revalidation, the letter and the supplier checks both reach here. The second one
    // with the same pair reuses the text, so the index reads are not repeated. Outside a save, the
    // counts are always read again.
    if (validandoGrabacion_ && par == alcanceDe_) {
        lblCambios_->setText(alcanceTexto_);
        return;
    }
    // Only a help: a count that fails leaves the line empty.
    const std::optional<Alcance> a = contarAlcance(datos::gDB(), id);
    // A failed count also forgets the key, so the next call counts again.
    alcanceDe_ = a ? par : QString();
    alcanceTexto_ = a ? textoAlcance(*a) : QString();
    lblCambios_->setText(alcanceTexto_);
}

bool FrmPermutal::ValidaCampos()
{
    // Fields are checked in creation order, supplier first, and the loop stops at the first
    // failure, which has already been reported.
    for (QLineEdit* c : campos_) {
        ValidaCampo(c);
        if (error_) return false;
    }
    return true;
}

// --- Lookups -------------------------------------------------------------------------

void FrmPermutal::Consultar()
{
    try {
        QLineEdit* actual = TxtFields(campoActual_);
        if (!actual) return;
        const QString tag = actual->property("Tag").toString();
        consulta::Lib_ClsCons3& c = gConsulta();
        consulta::ColeccionRef ninguna;
        QString clave, campoBusqueda, where, sentenciaOpcional, valoresDefault;
        bool arbol = false;

        if (tag == QLatin1String("OC")) {
            // The row limit is a number wherever the configuration value came from.
            int tope = velmora::TextoAEntero(gTopDefault);
            if (tope <= 0) tope = 1000;
            c.CampoDevuelto = QStringLiteral("IDCOMPROBANTE");
            c.ConsultaSearch(QStringLiteral("SELECT TOP ") + QString::number(tope) + QStringLiteral(" TC, IDCOMPROBANTE, CUENTA FROM CO_OCompraPendientes "),
                             ninguna, clave, campoBusqueda, where, sentenciaOpcional, arbol, valoresDefault);
            activateWindow();
            const QString v = texto(c.ValorDevuelto).trimmed();
            // The returned id is split the same 4 + 8 + 1 way validarCampo joins it.
            campoPorNombre(QStringLiteral("SUCURSAL"))->setText(v.mid(0, 4));
            campoPorNombre(QStringLiteral("NUMERO"))->setText(v.mid(4, 8));
            QLineEdit* letra = campoPorNombre(QStringLiteral("letra"));
            letra->setText(v.mid(12, 1));
            // The order is checked at once, so its current supplier is shown even if the focus
            // does not move.
            ValidaCampo(letra);
            letra->setFocus();
            // An inactive window gets no focus event until it is activated.
            if (!letra->hasFocus()) TxtFields_GotFocus(indiceDe(letra));
            // campoActual_ now points at the letter, so this Enter checks it and moves on to the
            // supplier.
            TxtFields_KeyPress(campoActual_, kEnter);
        } else if (tag == QLatin1String("PROVEEDORES")) {
            c.CampoDevuelto = QStringLiteral("CODIGO");
            c.ConsultaSearch(QStringLiteral("VT_PROVEEDORES"), ninguna, clave, campoBusqueda, where, sentenciaOpcional, arbol, valoresDefault);
            activateWindow();
            campoPorNombre(QStringLiteral("PROVEEDOR"))->setText(texto(c.ValorDevuelto).trimmed());
            // Only the supplier field carries this tag, so campoActual_ is that field: Enter
            // validates it and moves on.
            TxtFields_KeyPress(campoActual_, kEnter);
        }
    } catch (const std::exception& e) {
        // A failing lookup is reported, and the window stays open with its fields as they were.
        informarFallo(e);
    }
}

// --- Save ----------------------------------------------------------------------------

void FrmPermutal::Grabar()
{
    // The flag is up only during this pass, so mostrarAlcance reuses its cache only for a save.
    validandoGrabacion_ = true;
    const bool validos = ValidaCampos();
    validandoGrabacion_ = false;
    if (!validos) return;

    QString id, codigo;
    ConduccionOperador c;
    // Progress from the change is drawn in the window's strip.
    c.alAvanzar = [this](int pct) { DibujaProgreso(picture1_, pct, kAzul, QString()); };
    // Whatever way the save is left, the strip is cleared.
    struct AlSalir {
        CuadroProgreso* p;
        // Runs on every return path below, including a failed step, a "No" or a failed change.
        ~AlSalir() { p->Cls(); }
    } alSalir{picture1_};

    // When the step fails, the operator's dialog has already dealt with it, and the save stops.
    if (!c.paso([&] {
            id = campoPorNombre(QStringLiteral("SUCURSAL"))->text() + campoPorNombre(QStringLiteral("NUMERO"))->text()
                 + campoPorNombre(QStringLiteral("LETRA"))->text();
            codigo = campoPorNombre(QStringLiteral("proveedor"))->text().trimmed();
        }))
        return;

    // The supplier's name comes from the label its validation filled.
    const QString pregunta = QStringLiteral("Este proceso cambiará el proveedor actual de la OC ") + id + QStringLiteral(" por el seleccionado (")
                             + codigo + QStringLiteral(") ") + lblProv_->text() + CRLF + QStringLiteral("¿Confirma?");
    if (!c.confirmar(pregunta)) return;

    // Anything but Hecho leaves the fields as they are, so the operator can retry without
    // retyping.
    if (cambiarProveedor(datos::gDB(), id, codigo, c).final != Final::Hecho) return;

    // Fields, labels, flags and the cache key are all cleared, so the next order starts from
    // nothing.
    for (const char* nombre : {"SUCURSAL", "NUMERO", "LETRA", "PROVEEDOR"}) campoPorNombre(QString::fromLatin1(nombre))->clear();
    lblDatos_->setText(QStringLiteral("..."));
    lblProv_->setText(QStringLiteral("..."));
    lblCambios_->clear();
    ocValida_ = proveedorValido_ = false;
    alcanceDe_.clear();
    velmora::MsgBox(QStringLiteral("Proceso Finalizado"), velmora::botones::Informacion + velmora::botones::OK, QStringLiteral("Aviso al Usuario"));
}

// --- History and bulk changes ---------------------------------------------------------

void FrmPermutal::Historial()
{
    FrmHistorial h(this);
    // cargar has already shown why the history could not be read.
    if (!h.cargar()) return;
    h.exec();
}

void FrmPermutal::CambioPorLote()
{
    const std::optional<QString> ruta = velmora::operador().ElegirArchivo(
        {QStringLiteral("Cambio de proveedor por lote"), QStringLiteral("Archivos de cambios, una línea ORDEN;PROVEEDOR |*.*")});
    // No path means the operator cancelled the file dialog.
    if (ruta) CorrerLote(*ruta);
}

QList<ResultadoLote> FrmPermutal::CorrerLote(const QString& ruta)
{
    QString error;
    const std::optional<QList<LineaLote>> lineas = leerLote(ruta, &error);
    if (!lineas || lineas->isEmpty()) {
        // An empty file and an unreadable one get different messages; leerLote fills error only in
        // the second case.
        avisar(lineas ? QStringLiteral("El archivo ") + ruta + QStringLiteral(" no tiene ninguna línea ORDEN;PROVEEDOR.") : error);
        return {};
    }
    OpcionesLote opciones;
    // A single answer applies to every line of the run.
    opciones.irCompartido = velmora::MsgBox(QStringLiteral("Si el IR de alguna OC vino también de otras OC, ¿cambia también el proveedor de su stock?"),
                                            velmora::botones::Pregunta + velmora::botones::SiNo, kAtencion)
                            == velmora::respuesta::Si;
    cartel::Dll_Display cartel;
    cartel.CartelInicio(QStringLiteral("Cambio de proveedor por lote"), true);
    const int total = static_cast<int>(lineas->size());
    // Each update is also where a Cancelar is seen: the run stops before the next order.
    const QList<ResultadoLote> resultados = procesarLote(datos::gDB(), *lineas, opciones, [&](int i, const LineaLote& l) {
        bool cancelado = false;
        cartel.CartelMostrar(cancelado, ado::Variant(QStringLiteral("OC ") + l.orden), ado::Variant(QStringLiteral("Proveedor ") + l.proveedor),
                             ado::Variant(QStringLiteral("%1 de %2").arg(i + 1).arg(total)));
        return !cancelado;
    });
    cartel.CartelCerrar();
    const QString resumen = resumenLote(resultados, total, opciones);
    const QString destino = rutaResultados(ruta);
    // Results are written only on Yes. The && means a write failure is reported only when a write
    // was attempted.
    if (velmora::MsgBox(resumen + CRLF + QStringLiteral("¿Guarda el resultado de cada línea en ") + destino + QStringLiteral("?"),
                        velmora::botones::Pregunta + velmora::botones::SiNo, QStringLiteral("Aviso al Usuario"))
            == velmora::respuesta::Si
        && !guardarResultados(ruta, resultados, resumen))
        avisar(QStringLiteral("No se pudo guardar el resultado en ") + destino + QLatin1Char('.'));
    // The results are returned even when nothing was saved.
    return resultados;
}

}  // namespace app
