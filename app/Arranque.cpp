#include "Arranque.h"

#include "Apariencia.h"
#include "BaseDemo.h"
#include "FrmPermutal.h"
#include "Inicio.h"
#include "Lote.h"
#include "PrimerCuadro.h"
#include "Sesion.h"

#include "access/Acceso.h"
#include "companion/Operador.h"
#include "data/Sesion.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextStream>
#include <fontconfig/fontconfig.h>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace app {

QString textoAyuda()
{
    return QStringLiteral(
        "Uso: permutal \"@Server=servidor;@DbName=base;@Usuario=usuario;@Password=clave;@Caja=n;\"\n"
        "     permutal --demo\n"
        "     permutal --lote ARCHIVO [--ir-compartido=si|no] [--simular] [sesión | --demo]\n"
        "     permutal --help\n"
        "\n"
        "Permutal cambia el proveedor de una Orden de Compra (OC) pendiente: el encabezado,\n"
        "sus tareas, observaciones e insumos y el stock de su Informe de Recepción (IR),\n"
        "en una sola transacción.\n"
        "\n"
        "El menú del sistema lo inicia con los datos de la sesión en la línea de comandos,\n"
        "cada uno como clave=valor seguido de \";\" (las claves sin distinguir mayúsculas):\n"
        "  @Server=servidor;       servidor de SQL Server (se quitan un prefijo \"protocolo/\" y\n"
        "                          un puerto \":n\"); \"#\" delante indica Oracle; SQLITE usa la\n"
        "                          base embebida de la carpeta de la aplicación\n"
        "  @DbName=base;           base de datos (en Oracle, el nombre del servicio)\n"
        "  @Usuario=usuario;       usuario de la base de datos\n"
        "  @Password=clave;        contraseña\n"
        "  @Caja=n;                número de caja (1 si no se indica)\n"
        "  @UsuarioLogeado=..., @Menu=..., @ParametroAdicional=...  se aceptan\n"
        "Si faltan el servidor o el usuario se pide la conexión en \"Control de Acceso\".\n"
        "\n"
        "Opciones:\n"
        "  --demo   crea la base de demostración PERMUTAL_DEMO.db (y KX_ESTADISTICAS.db) en la\n"
        "           carpeta de la aplicación si no existen, y arranca sobre ellas.\n"
        "  --lote ARCHIVO\n"
        "           cambia el proveedor de muchas OC sin abrir ventanas, con la sesión de la\n"
        "           línea de comandos (o la base de demostración con --demo). ARCHIVO tiene un\n"
        "           cambio por línea, ORDEN;PROVEEDOR: la OC con sus 13 caracteres o como\n"
        "           sucursal-número-letra (1-1204-A); separados por \";\", \",\" o tabulador;\n"
        "           en UTF-8 o Windows-1252; se saltean una primera línea de títulos y las\n"
        "           líneas en blanco. Cada línea se controla y se graba como en la ventana, en\n"
        "           su propia transacción y con su fila en PERMUTAL_HISTORIAL. Se escribe una\n"
        "           línea por OC (\"OK\" o el mensaje que mostraría la ventana) y un resumen;\n"
        "           termina con 0 sólo si todas las líneas se grabaron.\n"
        "  --ir-compartido=si|no\n"
        "           con --lote: si el IR de la OC vino también de otras OC, \"si\" cambia también\n"
        "           su stock; \"no\" (por omisión) lo deja como está, como al responder No.\n"
        "  --simular\n"
        "           con --lote: muestra lo que cambiaría cada línea y no cambia nada.\n"
        "  --medir-arranque\n"
        "           sólo para medir: termina en cuanto la ventana principal se dibujó por\n"
        "           primera vez (el tiempo de arranque hasta el primer cuadro) y escribe\n"
        "           en la salida de errores la hora de ese cuadro (\"primer cuadro: µs\").\n"
        "  --help   muestra esta ayuda.\n"
        "\n"
        "En la ventana: F2 graba, F5 consulta, F9 abre el historial de cambios (con\n"
        "Deshacer), Ctrl+L cambia por lote desde un archivo, Esc sale.\n"
        "\n"
        "Variables de entorno:\n"
        "  PERMUTAL_CARPETA         carpeta de la aplicación (en lugar de la del programa):\n"
        "                           consultas.kxd, CONSULTASLEN.KXD, BASES.TXT, TQ000pr.INI,\n"
        "                           Styles/, KXERR.LOG y las bases embebidas.\n"
        "  PERMUTAL_TRAZA_SQL       archivo al que se agrega cada sentencia enviada a la base,\n"
        "                           una línea JSON por sentencia.\n"
        "  PERMUTAL_ODBC_SQLSERVER  controlador ODBC de SQL Server (por omisión FreeTDS).\n"
        "  PERMUTAL_ODBC_ORACLE     controlador ODBC de Oracle (por omisión Oracle).\n"
        "  PERMUTAL_ODBC_ACCESS     controlador ODBC de Access (por omisión MDBTools).\n"
        "  PERMUTAL_CLAVE           archivo de la clave con que se cifran las contraseñas\n"
        "                           guardadas (por omisión ~/.config/permutal/clave).\n");
}

QString lineaComandosDemo()
{
    return QStringLiteral("@Server=SQLITE;@DbName=PERMUTAL_DEMO;@Usuario=ADMIN;@Password=;@Caja=1;");
}

namespace {
// What the start-up's own thread does for another thread while it waits for
// it: dialogs live on the program's thread. Nothing else of the event loop
// runs meanwhile (no timers, no posted events), as when the session started
// on this thread.
class Encargos {
public:
    // Runs f on the program's thread and returns its answer; at once when
    // already there.
    template <typename F>
    auto hacer(F&& f)
    {
        using R = std::invoke_result_t<F&>;
        if (std::this_thread::get_id() == principal_) return f();
        std::packaged_task<R()> tarea(std::forward<F>(f));
        auto futuro = tarea.get_future();
        {
            std::lock_guard<std::mutex> l(m_);
            cola_.push_back([&tarea] { tarea(); });
        }
        cv_.notify_all();
        return futuro.get();
    }
    // Called by the other thread when it is done.
    void terminar()
    {
        {
            std::lock_guard<std::mutex> l(m_);
            terminado_ = true;
        }
        cv_.notify_all();
    }
    // Called by the program's thread: serves what the other thread asks until it is done.
    void atenderHastaTerminar()
    {
        std::unique_lock<std::mutex> l(m_);
        for (;;) {
            cv_.wait(l, [&] { return terminado_ || !cola_.empty(); });
            if (cola_.empty()) return;
            std::function<void()> t = std::move(cola_.front());
            cola_.pop_front();
            l.unlock();
            t();
            l.lock();
        }
    }

private:
    const std::thread::id principal_ = std::this_thread::get_id();
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> cola_;
    bool terminado_ = false;
};

// The installed operator, its calls made on the program's thread.
class OperadorEntreHilos final : public velmora::Operador {
public:
    OperadorEntreHilos(std::shared_ptr<velmora::Operador> o, Encargos& e) : o_(std::move(o)), e_(e) {}
    int MsgBox(const QString& texto, int botones, const QString& titulo) override
    {
        return e_.hacer([&] { return o_->MsgBox(texto, botones, titulo); });
    }
    std::optional<QString> InputBox(const QString& prompt, const QString& titulo, const QString& porDefecto) override
    {
        return e_.hacer([&] { return o_->InputBox(prompt, titulo, porDefecto); });
    }
    std::optional<QString> ElegirArchivo(const velmora::PedidoArchivo& pedido) override
    {
        return e_.hacer([&] { return o_->ElegirArchivo(pedido); });
    }

private:
    std::shared_ptr<velmora::Operador> o_;
    Encargos& e_;
};

// While the session starts on another thread, its message boxes and the
// access dialog (a connection that fails may ask again) are shown from the
// program's own thread. Undone when the session is done.
class DialogosEnPrincipal {
public:
    explicit DialogosEnPrincipal(Encargos& e)
    {
        previo_ = velmora::instalarOperador(nullptr);
        if (previo_) velmora::instalarOperador(std::make_shared<OperadorEntreHilos>(previo_, e));
        datos::DB_Dll::fijarDialogoAcceso(
            [&e](datos::PedidoConexion& p) { return e.hacer([&] { return acceso::MuestraDialogoAcceso(p); }); });
    }
    ~DialogosEnPrincipal()
    {
        velmora::instalarOperador(previo_);
        acceso::instalarDialogoAcceso();
    }
    DialogosEnPrincipal(const DialogosEnPrincipal&) = delete;
    DialogosEnPrincipal& operator=(const DialogosEnPrincipal&) = delete;

private:
    std::shared_ptr<velmora::Operador> previo_;
};

bool prepararDemo(QTextStream& err)
{
    QString error;
    const QString ruta = rutaBaseDemo();
    if (!QFileInfo::exists(ruta) && !crearBaseDemo(ruta, &error)) {
        err << "No se pudo crear la base de demostración: " << error << "\n";
        return false;
    }
    const QString estadisticas = rutaBaseEstadisticas();
    if (!QFileInfo::exists(estadisticas) && !crearBaseEstadisticas(estadisticas, &error)) {
        err << "No se pudo crear la base de estadísticas: " << error << "\n";
        return false;
    }
    return true;
}
}  // namespace

bool esLote(const QStringList& argumentos)
{
    for (const QString& a : argumentos)
        if (a == QLatin1String("--lote") || a.startsWith(QLatin1String("--lote="))) return true;
    return false;
}

int arrancarLote(const QStringList& argumentos)
{
    QTextStream out(stdout), err(stderr);
    QStringList sesion;
    QString archivo;
    OpcionesLote opciones;
    bool demo = false;
    for (int i = 0; i < argumentos.size(); ++i) {
        const QString& a = argumentos[i];
        if (a == QLatin1String("--lote")) {
            archivo = argumentos.value(++i);
        } else if (a.startsWith(QLatin1String("--lote="))) {
            archivo = a.mid(7);
        } else if (a == QLatin1String("--simular")) {
            opciones.simular = true;
        } else if (a == QLatin1String("--demo")) {
            demo = true;
        } else if (a.startsWith(QLatin1String("--ir-compartido="))) {
            const QString v = a.mid(16).toLower();
            if (v != QLatin1String("si") && v != QLatin1String("sí") && v != QLatin1String("no")) {
                err << "Valor no válido para --ir-compartido: " << a.mid(16) << " (debe ser si o no)\n";
                return 2;
            }
            opciones.irCompartido = v != QLatin1String("no");
        } else {
            sesion << a;
        }
    }
    if (archivo.isEmpty()) {
        err << "Falta el archivo de --lote (permutal --help explica la forma).\n";
        return 2;
    }
    if (demo && !prepararDemo(err)) return 1;
    // No access dialog here: without a server or a user the run just ends.
    QString linea = demo ? lineaComandosDemo() : sesion.join(QLatin1Char(' '));
    QString cadenaConexion;
    long cursor = ado::adUseClient;
    InicializaSistema(linea, cadenaConexion, cursor);
    if (!datos::gDB().gOpenFlag) {
        err << "No se pudo conectar con la base de datos.\n";
        return 1;
    }
    return correrLote(archivo, opciones, out, err);
}

void CargaDeFuentes::empezar()
{
    hilo_ = std::jthread([] { FcInit(); });
}

void CargaDeFuentes::esperar()
{
    if (hilo_.joinable()) hilo_.join();
}

int arrancar(const QStringList& argumentos, CargaDeFuentes* fuentes)
{
    // Whatever path the start-up takes, no text is measured before this.
    const auto esperarFuentes = [fuentes] {
        if (fuentes) fuentes->esperar();
    };
    acceso::instalarDialogoAcceso();   // the start-up may ask for the connection
    InstalaEstiloPrograma();
    QTextStream err(stderr);
    const bool demo = argumentos.contains(QStringLiteral("--demo"));
    if (demo && !prepararDemo(err)) return 1;
    // The suite's menu passes the session as one text; a shell may split it at blanks.
    QStringList sesion = argumentos;
    sesion.removeAll(QStringLiteral("--medir-arranque"));
    QString linea = demo ? lineaComandosDemo() : sesion.join(QLatin1Char(' '));
    QString cadenaConexion;
    long cursor = ado::adUseClient;
    std::unique_ptr<FrmPermutal> ventana;
    std::exception_ptr falloSesion;
    if (!linea.trimmed().isEmpty() && !PideConexion(linea)) {
        // The session's start-up and the window's controls need nothing of
        // each other: the session connects and reads its configuration on a
        // thread of its own while this one builds the window (fonts, skin,
        // controls). The window is shown only once the session has its
        // connection, as before; what the session asks the operator is asked
        // from this thread. So the session must never touch a widget itself:
        // whatever it shows goes through the operator or the access dialog.
        Encargos encargos;
        DialogosEnPrincipal dialogos(encargos);
        std::jthread hilo([&] {
            try {
                InicializaSistema(linea, cadenaConexion, cursor);
            } catch (...) {
                falloSesion = std::current_exception();   // raised here, as on this thread
            }
            encargos.terminar();
        });
        // Served before the thread is joined, whatever happens to the window.
        struct Atender {
            Encargos& e;
            ~Atender() { e.atenderHastaTerminar(); }
        } atender{encargos};
        // The skin only reads files; the session never touches the sheet.
        esperarFuentes();
        AplicaSkinAplicacion(ValorParametro(linea, QStringLiteral("@DbName"), QString()));
        ventana = std::make_unique<FrmPermutal>();
        ventana->winId();   // its native window made while the session ends; shown below
    } else {
        esperarFuentes();   // the access dialog may come first
        InicializaSistema(linea, cadenaConexion, cursor);
    }
    if (falloSesion) std::rethrow_exception(falloSesion);
    const datos::DB_Dll& db = datos::gDB();
    if (!db.gOpenFlag) return 1;
    // The start-up above is the first half of the main window's load; the
    // window is shown only once the session has its connection.
    if (!ventana) {
        AplicaSkinAplicacion(db.gDBName);
        ventana = std::make_unique<FrmPermutal>();
    }
    ventana->AplicaApariencia();
    if (argumentos.contains(QStringLiteral("--medir-arranque"))) salirTrasPrimerCuadro(ventana.get());
    ventana->show();
    return QApplication::exec();
}

}  // namespace app
