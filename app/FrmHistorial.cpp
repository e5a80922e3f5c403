#include "FrmHistorial.h"

#include "companion/Operador.h"
#include "data/Pasos.h"
#include "data/Sesion.h"
#include "lookup/Lib_FrmCons3.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace app {

namespace {
// The order of these titles must match the cells celdas returns for each row.
const char* const kTitulos[] = {"Fecha", "OC", "Proveedor anterior", "Proveedor nuevo", "Usuario", "Máquina", "IR", "Deshace"};

QStringList celdas(const Registro& r)
{
    // A report whose stock was not moved shows with a suffix: an ir of "0001-7" with stockMovido
    // false gives "0001-7 (sin stock)". The last column only says whether this change undid
    // another one.
    return {r.fecha, r.orden, r.anterior, r.nuevo, r.usuario, r.maquina, r.ir.isEmpty() ? QString() : r.ir + (r.stockMovido ? QString() : QStringLiteral(" (sin stock)")),
            r.deshace.isEmpty() ? QString() : QStringLiteral("Sí")};
}
}  // namespace

// The model exists before nuevaVistaLista receives it, because the view is built over it.
FrmHistorial::FrmHistorial(QWidget* parent) : QDialog(parent), modelo_(std::make_unique<consulta::ModeloLista>())
{
    setObjectName(QStringLiteral("FrmHistorial"));
    setWindowTitle(QStringLiteral("Historial de cambios"));
    auto* raiz = new QVBoxLayout(this);

    auto* fila = new QHBoxLayout;
    auto* etiqueta = new QLabel(QStringLiteral("&Buscar:"), this);
    busqueda_ = new QLineEdit(this);
    busqueda_->setObjectName(QStringLiteral("TxtBuscar"));
    busqueda_->setPlaceholderText(QStringLiteral("OC, proveedor, usuario o fecha"));
    etiqueta->setBuddy(busqueda_);
    fila->addWidget(etiqueta);
    fila->addWidget(busqueda_, 1);
    raiz->addLayout(fila);

    lista_ = consulta::nuevaVistaLista(this, modelo_.get());
    lista_->header()->setStretchLastSection(true);
    for (const char* t : kTitulos) modelo_->agregarColumna(QString::fromUtf8(t));
    raiz->addWidget(lista_, 1);

    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    deshacer_ = new QPushButton(QStringLiteral("&Deshacer"), this);
    deshacer_->setObjectName(QStringLiteral("CmdDeshacer"));
    auto* cerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    cerrar->setObjectName(QStringLiteral("CmdCerrar"));
    botones->addWidget(deshacer_);
    botones->addWidget(cerrar);
    raiz->addLayout(botones);

    // The list is refiltered on every keystroke, over the rows already in memory, without another
    // read.
    connect(busqueda_, &QLineEdit::textChanged, this, &FrmHistorial::filtrar);
    connect(deshacer_, &QPushButton::clicked, this, [this] { deshacerSeleccionado(); });
    connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);
    resize(900, 340);
}

FrmHistorial::~FrmHistorial() = default;

bool FrmHistorial::cargar()
{
    try {
        todos_ = leerHistorial(datos::gDB());
    } catch (const std::exception& e) {
        // An empty, refiltered list also disables Deshacer, so no stale row can be undone while
        // the message is up.
        todos_.clear();
        filtrar(busqueda_->text());
        QString texto = QStringLiteral("No se pudo leer el historial de cambios (") + kTablaHistorial + QStringLiteral("): ") + datos::comoFallo(e).Description();
        // Changes that could not go to the table are in the local file.
        if (QFile::exists(rutaHistorialLocal()))
            texto += QStringLiteral("\r\nLos cambios registrados en este equipo están en ") + rutaHistorialLocal();
        velmora::MsgBox(texto, velmora::botones::Critico + velmora::botones::OK, QStringLiteral("Atención"));
        return false;
    }
    filtrar(busqueda_->text());
    return true;
}

void FrmHistorial::filtrar(const QString& texto)
{
    const QString buscado = texto.trimmed();
    visibles_.clear();
    std::vector<consulta::ModeloLista::Fila> filas;
    // An empty search matches every row; otherwise a row passes when any of its five searched
    // fields contains the trimmed text. The IR column is not searched.
    for (int i = 0; i < todos_.size(); ++i) {
        const Registro& r = todos_[i];
        const QStringList donde{r.orden, r.anterior, r.nuevo, r.usuario, r.fecha};
        bool coincide = buscado.isEmpty();
        for (const QString& d : donde) coincide = coincide || d.contains(buscado, Qt::CaseInsensitive);
        if (!coincide) continue;
        visibles_ << i;
        consulta::ModeloLista::Fila f;
        for (const QString& c : celdas(r)) f.celdas.push_back(c);
        filas.push_back(std::move(f));
    }
    modelo_->limpiarFilas();
    modelo_->agregarFilas(std::move(filas));
    for (int c = 0; c < modelo_->columnas(); ++c) lista_->resizeColumnToContents(c);
    // The first match is selected so Deshacer works without a click.
    if (!visibles_.isEmpty()) seleccionarFila(0);
    deshacer_->setEnabled(!visibles_.isEmpty());
}

int FrmHistorial::filaSeleccionada() const
{
    const QModelIndex i = lista_->currentIndex();
    // -1 when nothing is selected; deshacer turns that into the "Elija el cambio" message.
    return i.isValid() ? i.row() : -1;
}

void FrmHistorial::seleccionarFila(int fila)
{
    lista_->setCurrentIndex(modelo_->index(fila, 0));
}

bool FrmHistorial::deshacer(int fila)
{
    if (fila < 0 || fila >= visibles_.size()) {
        velmora::MsgBox(QStringLiteral("Elija el cambio que quiere deshacer."), velmora::botones::Exclamacion + velmora::botones::OK, QStringLiteral("Atención"));
        return false;
    }
    ConduccionOperador c;
    // deshacerCambio asks for confirmation itself through the operator's conduction; a "No" there
    // comes back as not done.
    const bool hecho = deshacerCambio(datos::gDB(), cambio(fila), c).final == Final::Hecho;
    if (hecho) {
        velmora::MsgBox(QStringLiteral("Proceso Finalizado"), velmora::botones::Informacion + velmora::botones::OK, QStringLiteral("Aviso al Usuario"));
        // The reload shows the new row; if it fails, cargar reports that itself, and the undo
        // still counts as done.
        cargar();
    }
    return hecho;
}

bool FrmHistorial::deshacerSeleccionado()
{
    return deshacer(filaSeleccionada());
}

}  // namespace app
