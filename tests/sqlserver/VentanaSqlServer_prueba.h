#pragma once
// The main window on the demo company held by the TDS test server (SQL Server
// through FreeTDS), with the scripted operator that can act while a question is shown.
#include "SqlServer_prueba.h"

#include "app/FrmPermutal_prueba.h"

namespace prueba {

class VentanaSqlServer : public VentanaPrueba {
protected:
    explicit VentanaSqlServer(const QString& guion = guionDemo()) : servidor(guion) {}
    void SetUp() override
    {
        ASSERT_TRUE(servidor.enMarcha()) << servidor.fallo().toStdString();
        VentanaPrueba::SetUp();
        anterior_ = velmora::instalarOperador(tds);
        // The session moves from the embedded file to the server, as the menu would start it.
        datos::DB_Dll& db = datos::gDB();
        reiniciarBase(db);
        db.gServidor = QStringLiteral("127.0.0.1,%1").arg(servidor.puerto());
        db.gDBName = servidor.base();
        db.gUsuario = servidor.usuario();
        db.gUserPassWord = servidor.clave();
        db.OpenServerADODB(false, 3, QString(), false, true);
        ASSERT_TRUE(db.gOpenFlag);
        app::gConsulta().gConnString = db.gConnString;
        vaciarTraza();
    }
    void TearDown() override
    {
        velmora::instalarOperador(anterior_);
        velmora::fijarTerminacion({});
        VentanaPrueba::TearDown();
    }
    QString enServidor(const QString& sql, const QStringList& valores = {}) const
    {
        return filasSqlite(servidor.archivo(), sql, valores).join(QLatin1Char(';'));
    }
    // The server drops every link and refuses new ones until the operator is asked.
    void perderServidorHastaLaPregunta(int pasar = 0)
    {
        ASSERT_TRUE(servidor.cortar());
        ASSERT_TRUE(servidor.rechazar());
        tds->acciones.push_back({kPerdida, [this] { EXPECT_TRUE(servidor.aceptar()); }, pasar});
    }
    int ejecucionesCorrectas(const QString& empieza) const
    {
        int n = 0;
        for (const Sentencia& x : sentencias())
            if (x.op == QLatin1String("execute") && x.sql.startsWith(empieza) && x.error.isEmpty()) ++n;
        return n;
    }

    ServidorTds servidor;
    std::shared_ptr<OperadorConAcciones> tds = std::make_shared<OperadorConAcciones>();

private:
    std::shared_ptr<velmora::Operador> anterior_;
};

}  // namespace prueba
