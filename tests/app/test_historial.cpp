// The history of supplier changes: the row each save writes in its own
// transaction, the table created when missing, the local file when it cannot
// be, and the undo of a recorded change from the history window.
#include "FrmPermutal_prueba.h"

#include "app/CambioOC.h"
#include "app/FrmHistorial.h"

#include <QFile>
#include <QLineEdit>
#include <QTreeView>
#include "companion/Velmora2.h"

using namespace prueba;

namespace {

const QString kColumnasCabecera = QStringLiteral("CUENTA, NOMBRE, DOMICILIO, TELEFONO, LOCALIDAD, IDPROVINCIA, CODIGOPOSTAL, DOCUMENTOTIPO, DOCUMENTONUMERO, CONDICIONIVA");
const QString kColumnasAnteriores = QStringLiteral(
    "ANT_CUENTA, ANT_NOMBRE, ANT_DOMICILIO, ANT_TELEFONO, ANT_LOCALIDAD, ANT_IDPROVINCIA, ANT_CODIGOPOSTAL, ANT_DOCUMENTOTIPO, ANT_DOCUMENTONUMERO, "
    "ANT_CONDICIONIVA");

class Historial : public VentanaPrueba {
protected:
    // Returns the order's current header values for the columns in kColumnasCabecera; the first
    // test expects them to equal the ANT_ columns of the history row, so both lists must name the
    // same fields in the same order.
    QString cabecera(const QString& id) const
    {
        return columna(QStringLiteral("SELECT ") + kColumnasCabecera + QStringLiteral(" FROM C_MV_CPTE WHERE TC='OC' AND IDCOMPROBANTE=?"), {id});
    }
    // Rows are ordered by FECHA and then rowid, so rows written with the same FECHA keep the order
    // they were inserted in; rows are joined with ';'.
    QString historial(const QString& columnas) const
    {
        return filasSqlite(base(), QStringLiteral("SELECT ") + columnas + QStringLiteral(" FROM PERMUTAL_HISTORIAL ORDER BY FECHA, rowid")).join(QLatin1Char(';'));
    }
    // Keeps only the recorded statements whose op is "execute", so tests can count and inspect the
    // writes a save sent.
    QStringList ejecutadas() const
    {
        QStringList l;
        for (const Sentencia& s : sentencias())
            if (s.op == QLatin1String("execute")) l << s.sql;
        return l;
    }
};

// Each case saves a supplier change on a different order and checks that exactly one history row
// describes it: machine, user, both suppliers, the header as it was, the IR, whether stock moved,
// and the row counts.
TEST_F(Historial, CadaCambioDejaSuFilaConLosValoresAnteriores)
{
    datos::gUsuarioLogeado = QStringLiteral("MARTA");
    struct Caso {
        QString id, codigo, anterior, ir, stock;
        std::vector<int> respuestas;
    };
    // The three orders cover no receipt, a receipt report used only by this order, and a shared
    // report; STOCK_MOVIDO is expected as "1" only for the second one.
    const Caso casos[] = {
        {kOcSinRecibir, QStringLiteral("P00001"), QStringLiteral("P00007"), QString(), QStringLiteral("0"), {}},
        {kOcRecibidaSola, QStringLiteral("P00007"), QStringLiteral("P00025"), kIrSolo, QStringLiteral("1"), {}},
        // The shared report answered No: its stock rows did not move.
        {kOcCompartida2, QStringLiteral("P00004"), QStringLiteral("P00012"), kIrCompartido, QStringLiteral("0"),
         {velmora::respuesta::Si, velmora::respuesta::No}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.id.toStdString());
        // Read before the save, because after it the header already holds the new supplier.
        const QString antes = cabecera(c.id);
        // Rows counted with the plain engine: header, tasks, observations, supplies, moved stock rows.
        QStringList filas;
        // The counts are taken before the save and joined with '|' in this order, matching
        // FILAS_CABECERA through FILAS_INSUMOS.
        for (const char* t : {"C_MV_CPTE", "C_MV_CPTETAREAS", "C_MV_CPTE_OBSERV", "C_MV_CPTEINSUMOS"})
            filas << columna(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE TC='OC' AND IDCOMPROBANTE=?").arg(QLatin1String(t)), {c.id});
        // When stock is not expected to move, FILAS_STOCK is expected as "0" instead of being
        // counted, even if the IR has stock rows.
        filas << (c.stock == QLatin1String("1")
                      ? columna(QStringLiteral("SELECT COUNT(*) FROM MV_STOCK WHERE TC='IR' AND IDCOMPROBANTE=? AND IDCOMPROBANTE_ORIGEN=?"), {c.ir, c.id})
                      : QStringLiteral("0"));
        // Scripted answers for the save's questions, used in order; the shared case answers Si and
        // then No, so its stock rows are left alone.
        op->respuestas.assign(c.respuestas.begin(), c.respuestas.end());
        grabar(c.id, c.codigo);
        ASSERT_EQ(op->mensajes().last(), QStringLiteral("Proceso Finalizado"));
        const QStringList fila = filasSqlite(base(),
                                             QStringLiteral("SELECT MAQUINA, USUARIO, PROVEEDOR_ANTERIOR, PROVEEDOR_NUEVO, ") + kColumnasAnteriores
                                                 + QStringLiteral(", IR, STOCK_MOVIDO, FILAS_CABECERA, FILAS_TAREAS, FILAS_OBSERVACIONES, FILAS_INSUMOS, FILAS_STOCK, "
                                                                  "DESHACE, length(CLAVE), FECHA IS NOT NULL FROM PERMUTAL_HISTORIAL WHERE ORDEN=?"),
                                             {c.id});
        // ORDEN picks the row, and since every case uses another order, a second row here would
        // mean the save wrote twice.
        ASSERT_EQ(fila.size(), 1);
        // A forward change undoes nothing, so DESHACE is expected as "<null>"; CLAVE must be 36
        // characters long and FECHA must be set (the comparison yields "1").
        EXPECT_EQ(fila[0].toStdString(), QStringList({velmora::NombreEquipo(), QStringLiteral("MARTA"), c.anterior, c.codigo, antes, c.ir, c.stock, filas.join(QLatin1Char('|')),
                                        QStringLiteral("<null>"), QStringLiteral("36"), QStringLiteral("1")})
                               .join(QLatin1Char('|'))
                                        .toStdString());
    }
}

class HistorialSinTabla : public Historial {
protected:
    // Runs before the test body, so the first save finds no history table.
    void prepararBase() override { ejecutarSqlite(base(), QStringLiteral("DROP TABLE PERMUTAL_HISTORIAL;")); }
};

// A save on a base without the table must create it first, then write the change and the history
// row.
TEST_F(HistorialSinTabla, LaTablaSeCreaAntesDelPrimerCambio)
{
    grabar(kOcSinRecibir, QStringLiteral("P00001"));
    ASSERT_EQ(op->mensajes().last(), QStringLiteral("Proceso Finalizado"));
    const QStringList exec = ejecutadas();
    // Exactly three writes: the create statement from sentenciaCrearHistorial, and then a
    // statement that starts the transaction; so the creation runs on its own, before and outside
    // that transaction.
    ASSERT_EQ(exec.size(), 3);
    EXPECT_EQ(exec[0], app::sentenciaCrearHistorial());
    EXPECT_TRUE(exec[1].startsWith(QLatin1String("BEGIN TRANSACTION")));
    EXPECT_EQ(historial(QStringLiteral("ORDEN, PROVEEDOR_NUEVO")), kOcSinRecibir + QStringLiteral("|P00001"));
    // The stock sqlite3 tool still reads the file whole.
    EXPECT_EQ(consultarSqlite(base(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

// The table cannot be created (here a broken view holds its name, as a
// missing right would refuse it): the operator hears it once and the changes
// go to the local file.
class HistorialSinPermiso : public Historial {
protected:
    // The view takes the table's name, so CREATE TABLE fails; XDG_DATA_HOME points inside the test
    // folder, so the local file is written there and not in the user's data folder.
    void prepararBase() override
    {
        ejecutarSqlite(base(), QStringLiteral("DROP TABLE PERMUTAL_HISTORIAL; CREATE VIEW PERMUTAL_HISTORIAL AS SELECT * FROM NO_EXISTE;"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(carpeta.archivo(QStringLiteral("datos"))));
    }
    // The variable is cleared before the base teardown so that later tests work out the local path
    // normally.
    void TearDown() override
    {
        qunsetenv("XDG_DATA_HOME");
        Historial::TearDown();
    }
};

// Two saves with the table unavailable: the warning must appear only during the first, and both
// changes must reach the local file.
TEST_F(HistorialSinPermiso, SeAvisaUnaVezYSeGuardaEnElArchivoLocal)
{
    const QString ruta = app::rutaHistorialLocal();
    ASSERT_TRUE(ruta.startsWith(carpeta.archivo(QStringLiteral("datos")))) << ruta.toStdString();
    grabar(kOcSinRecibir, QStringLiteral("P00001"));
    grabar(kOcRecibidaSola, QStringLiteral("P00003"));
    const QStringList m = op->mensajes();
    // Five messages: the first save shows three, including the warning at index 1, and the second
    // shows two, so the warning is not repeated.
    ASSERT_EQ(m.size(), 5) << m.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(m[1].startsWith(QStringLiteral("No se pudo crear la tabla PERMUTAL_HISTORIAL en la base de datos ("))) << m[1].toStdString();
    EXPECT_TRUE(m[1].endsWith(QStringLiteral("Los cambios de proveedor se registrarán en el archivo ") + ruta + QLatin1Char('.')));
    // The warning is the second call and uses the exclamation button set.
    EXPECT_EQ(op->llamadas[1].botones, velmora::botones::Exclamacion);
    EXPECT_EQ(m[2], QStringLiteral("Proceso Finalizado"));
    EXPECT_EQ(m[4], QStringLiteral("Proceso Finalizado"));
    // Both changes happened and both are in the file, one line each.
    EXPECT_EQ(columna(QStringLiteral("SELECT CUENTA FROM C_MV_CPTE WHERE TC='OC' AND IDCOMPROBANTE=?"), {kOcRecibidaSola}), QStringLiteral("P00003"));
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // SkipEmptyParts drops the empty piece after the final newline, so a count of two means one
    // line per change.
    const QStringList lineas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lineas.size(), 2);
    // Fields are separated by tabs; the order, the previous supplier and the new one are expected
    // next to each other.
    EXPECT_TRUE(lineas[0].contains(QStringLiteral("\t") + kOcSinRecibir + QStringLiteral("\tP00007\tP00001\t")));
    EXPECT_TRUE(lineas[1].contains(QStringLiteral("\t") + kOcRecibidaSola + QStringLiteral("\tP00025\tP00003\t")));
    // The history window cannot read the table and says where the changes are.
    op->llamadas.clear();
    app::FrmHistorial h;
    // Loading fails and shows a single message that ends with the local file's path.
    EXPECT_FALSE(h.cargar());
    ASSERT_EQ(op->llamadas.size(), 1u);
    EXPECT_TRUE(op->llamadas[0].texto.endsWith(QStringLiteral("Los cambios registrados en este equipo están en ") + ruta)) << op->llamadas[0].texto.toStdString();
}

// --- Undo -----------------------------------------------------------------------------

class Deshacer : public Historial {
protected:
    // A NULL TELEPHONE in the header checks that the undo writes NULL back rather than an empty
    // value.
    void prepararBase() override
    {
        // A header value that was NULL must come back as NULL.
        ejecutarSqlite(base(), QStringLiteral("UPDATE C_MV_CPTE SET TELEFONO = NULL WHERE IDCOMPROBANTE = '000100001204A';"));
    }
    // The order moved to P00007 through the window.
    void cambiar()
    {
        // Leaves the received order on P00007 and clears the recorded calls, so each test only
        // sees the messages of its own undo.
        grabar(kOcRecibidaSola, QStringLiteral("P00007"));
        ASSERT_EQ(op->mensajes().last(), QStringLiteral("Proceso Finalizado"));
        op->llamadas.clear();
    }
    // Uses EXPECT and not ASSERT because googletest's ASSERT macros can only be used in functions
    // that return void.
    std::unique_ptr<app::FrmHistorial> historialCargado()
    {
        auto h = std::make_unique<app::FrmHistorial>();
        EXPECT_TRUE(h->cargar());
        return h;
    }
};

// The undo must bring every table of the order back to its state before the change, using the
// values recorded in the history row.
TEST_F(Deshacer, DevuelveCadaColumnaTalComoEstaba)
{
    const QString antes = tablasDeLaOrden(base());
    cambiar();
    // Makes sure the change really altered the tables, so the final equality is not trivially
    // true.
    ASSERT_NE(tablasDeLaOrden(base()), antes);
    // The supplier's own data changes meanwhile: the undo uses what was recorded.
    ejecutarSqlite(base(), QStringLiteral("UPDATE VT_PROVEEDORES SET Razon_Social = 'Otro nombre', CALLE = 'Otra calle' WHERE CODIGO = 'P00025';"));
    auto h = historialCargado();
    // Column 1 of the model holds the order id.
    ASSERT_EQ(h->modelo().filas(), 1);
    EXPECT_EQ(h->modelo().celda(0, 1), kOcRecibidaSola);
    // One Si confirms the undo question.
    op->respuestas = {velmora::respuesta::Si};
    EXPECT_TRUE(h->deshacer(0));
    const QStringList m = op->mensajes();
    ASSERT_EQ(m.size(), 2) << m.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(m[0].startsWith(QStringLiteral("Este proceso devolverá la OC ") + kOcRecibidaSola + QStringLiteral(" del proveedor (P00007) al anterior (P00025)")));
    EXPECT_TRUE(m[0].endsWith(QStringLiteral("\r\n¿Confirma?")));
    EXPECT_EQ(op->llamadas[0].botones, velmora::botones::Pregunta + velmora::botones::SiNo);
    EXPECT_EQ(op->llamadas[0].titulo, QStringLiteral("Atención"));
    EXPECT_EQ(m[1], QStringLiteral("Proceso Finalizado"));
    // Every table of the order is back to its earlier state, including the NULL telephone.
    EXPECT_EQ(tablasDeLaOrden(base()), antes);

    // The undo is in the history too, newest first, pointing at the change it undid.
    ASSERT_EQ(h->modelo().filas(), 2);
    EXPECT_EQ(h->cambio(0).deshace, h->cambio(1).clave);
    EXPECT_EQ(h->cambio(0).anterior, QStringLiteral("P00007"));
    EXPECT_EQ(h->cambio(0).nuevo, QStringLiteral("P00025"));
    // The undo moves stock back as well, since the original change on this order had moved it.
    EXPECT_TRUE(h->cambio(0).stockMovido);
}

// Each case alters the order after the change, checks that the undo is refused and writes nothing,
// then restores the order for the next case.
TEST_F(Deshacer, SeNiegaSiLaOrdenCambioONoSeConfirma)
{
    struct Caso {
        const char* nombre;
        QString despues, vuelta;  // what happens to the order after the change, and back
        std::vector<int> respuestas;
        QString mensaje;          // empty: the question was answered No
    };
    const Caso casos[] = {
        {"otra tarea", QStringLiteral("UPDATE C_MV_CPTETAREAS SET CUENTA = 'P00009' WHERE IDCOMPROBANTE = '000100001204A' AND RENGLON = 1;"),
         QStringLiteral("UPDATE C_MV_CPTETAREAS SET CUENTA = 'P00007' WHERE IDCOMPROBANTE = '000100001204A';"), {},
         QStringLiteral("La OC 000100001204A cambió después de ese cambio (sin el proveedor P00007: 1 tareas). El cambio no se deshace.")},
        {"otro stock", QStringLiteral("UPDATE MV_STOCK SET CUENTAPROVEEDOR = 'P00009' WHERE IDCOMPROBANTE = '000100000304X';"),
         QStringLiteral("UPDATE MV_STOCK SET CUENTAPROVEEDOR = 'P00007' WHERE IDCOMPROBANTE = '000100000304X';"), {},
         QStringLiteral("La OC 000100001204A cambió después de ese cambio (sin el proveedor P00007: 2 filas de stock del IR 000100000304X). "
                        "El cambio no se deshace.")},
        {"otra cabecera", QStringLiteral("UPDATE C_MV_CPTE SET CUENTA = 'P00001' WHERE IDCOMPROBANTE = '000100001204A';"),
         QStringLiteral("UPDATE C_MV_CPTE SET CUENTA = 'P00007' WHERE IDCOMPROBANTE = '000100001204A';"), {},
         QStringLiteral("La OC 000100001204A cambió después de ese cambio (sin el proveedor P00007: la cabecera). El cambio no se deshace.")},
        {"cerrada", QStringLiteral("UPDATE C_MV_CPTE SET ESTADO = 'C' WHERE IDCOMPROBANTE = '000100001204A';"),
         QStringLiteral("UPDATE C_MV_CPTE SET ESTADO = 'P' WHERE IDCOMPROBANTE = '000100001204A';"), {},
         QStringLiteral("La OC 000100001204A ya no está pendiente: el cambio no se deshace.")},
        {"No", QString(), QString(), {velmora::respuesta::No}, QString()},
    };
    cambiar();
    const QString cambiada = tablasDeLaOrden(base());
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The "No" case leaves the order as it is, so only the answer stops the undo.
        if (!c.despues.isEmpty()) ejecutarSqlite(base(), c.despues);
        // A fingerprint of the whole base taken before the attempt, so any write, including a
        // history row, would show up.
        const QByteArray antes = huellaBase(base());
        auto h = historialCargado();
        op->llamadas.clear();
        op->respuestas.assign(c.respuestas.begin(), c.respuestas.end());
        EXPECT_FALSE(h->deshacer(0));
        ASSERT_EQ(op->llamadas.size(), 1u);
        // With no message expected, the only call must be the Si/No question; otherwise the only
        // call is the critical refusal, so nothing was asked first.
        if (c.mensaje.isEmpty()) {
            EXPECT_EQ(op->llamadas[0].botones, velmora::botones::Pregunta + velmora::botones::SiNo);
        } else {
            EXPECT_EQ(op->llamadas[0].texto.toStdString(), c.mensaje.toStdString());
            EXPECT_EQ(op->llamadas[0].botones, velmora::botones::Critico);
        }
        EXPECT_EQ(huellaBase(base()), antes);
        // The order back as the change left it, for the next case.
        if (!c.vuelta.isEmpty()) ejecutarSqlite(base(), c.vuelta);
        // Confirms the restore, so each case starts from the order as the change left it.
        EXPECT_EQ(tablasDeLaOrden(base()), cambiada);
    }
}

TEST_F(Deshacer, F9AbreElHistorialYLaBusquedaFiltra)
{
    // Two changes by different users give the search a user to tell them apart.
    datos::gUsuarioLogeado = QStringLiteral("MARTA");
    cambiar();
    datos::gUsuarioLogeado = QStringLiteral("JUAN");
    grabar(kOcSinRecibir, QStringLiteral("P00001"));
    conModal<app::FrmHistorial>([&] { QTest::keyClick(sucursal(), Qt::Key_F9); }, [&](app::FrmHistorial* h) {
        EXPECT_EQ(h->windowTitle(), QStringLiteral("Historial de cambios"));
        // Newest first.
        EXPECT_EQ(h->modelo().filas(), 2);
        EXPECT_EQ(h->modelo().celda(0, 1), kOcSinRecibir);
        struct Busqueda {
            QString texto;
            QStringList ordenes;
        };
        // "1204" matches part of an order id, "marta" matches the user regardless of case, and
        // P00007 matches both rows: it is the new supplier of one and the previous supplier of the
        // other; an empty text shows everything again.
        const Busqueda busquedas[] = {
            {QStringLiteral("1204"), {kOcRecibidaSola}},
            {QStringLiteral("marta"), {kOcRecibidaSola}},
            {QStringLiteral("P00001"), {kOcSinRecibir}},
            {QStringLiteral("P00007"), {kOcSinRecibir, kOcRecibidaSola}},
            {QStringLiteral("nada de esto"), {}},
            {QString(), {kOcSinRecibir, kOcRecibidaSola}},
        };
        for (const Busqueda& b : busquedas) {
            // Setting the text filters the model right away, with no other action.
            h->busqueda()->setText(b.texto);
            QStringList vistas;
            for (int i = 0; i < h->modelo().filas(); ++i) vistas << h->modelo().celda(i, 1);
            EXPECT_EQ(vistas, b.ordenes) << b.texto.toStdString();
        }
        // Escape closes the modal window so that conModal can return.
        QTest::keyClick(h, Qt::Key_Escape);
    });
}

// The order changes while the operator reads the question: the undo looks again.
class OperadorQueCambiaLaOrden : public velmora::OperadorGuionado {
public:
    // Runs while the question is being asked, imitating a change made by someone else while the
    // operator reads it.
    std::function<void()> alPreguntar;
    int MsgBox(const QString& texto, int botones, const QString& titulo) override
    {
        // std::exchange empties the hook before calling it, so it runs only at the first question.
        if ((botones & velmora::botones::Pregunta) && alPreguntar) std::exchange(alPreguntar, {})();
        return velmora::OperadorGuionado::MsgBox(texto, botones, titulo);
    }
};

TEST_F(Deshacer, LaOrdenCambiaMientrasSePregunta)
{
    cambiar();
    auto h = historialCargado();
    auto operador = std::make_shared<OperadorQueCambiaLaOrden>();
    operador->alPreguntar = [&] { ejecutarSqlite(base(), QStringLiteral("UPDATE C_MV_CPTE SET ESTADO = 'C' WHERE IDCOMPROBANTE = '000100001204A';")); };
    // instalarOperador returns the operator it replaced, which is put back once the undo has
    // returned.
    const auto anterior = velmora::instalarOperador(operador);
    const QString cambiada = tablasDeLaOrden(base());
    EXPECT_FALSE(h->deshacer(0));
    velmora::instalarOperador(anterior);
    // The question and then the refusal: the undo checks the order again after the answer and
    // finds it closed.
    ASSERT_EQ(operador->llamadas.size(), 2u);
    EXPECT_EQ(operador->llamadas[1].texto, QStringLiteral("La OC 000100001204A ya no está pendiente: el cambio no se deshace."));
    // Only the closing itself differs: the rows keep P00007.
    ejecutarSqlite(base(), QStringLiteral("UPDATE C_MV_CPTE SET ESTADO = 'P' WHERE IDCOMPROBANTE = '000100001204A';"));
    EXPECT_EQ(tablasDeLaOrden(base()), cambiada);
}

}  // namespace
