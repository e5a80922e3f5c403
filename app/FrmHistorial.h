#pragma once
// "Historial de cambios" (F9 in the main window): the recorded supplier changes,
// newest first, searchable by order, supplier, user and date, in a list that
// looks like the lookup list; "Deshacer" moves the selected change's order back.
#include "CambioOC.h"
#include "lookup/ModeloLista.h"

#include <QDialog>
#include <QList>
#include <memory>

class QLineEdit;
class QPushButton;
class QTreeView;

namespace app {

class FrmHistorial : public QDialog {
    Q_OBJECT
public:
    explicit FrmHistorial(QWidget* parent = nullptr);
    ~FrmHistorial() override;

    // Reads the history of the session's database; false, after saying why, when it cannot.
    bool cargar();
    // Shows the changes whose order, suppliers, user or date contain the text (case ignored).
    void filtrar(const QString& texto);
    // Undoes the change shown in row fila (0-based); true when it was undone.
    bool deshacer(int fila);
    bool deshacerSeleccionado();

    consulta::ModeloLista& modelo() { return *modelo_; }
    QTreeView* lista() const { return lista_; }
    QLineEdit* busqueda() const { return busqueda_; }
    QPushButton* botonDeshacer() const { return deshacer_; }
    int filaSeleccionada() const;
    void seleccionarFila(int fila);
    // The change shown in row fila.
    const Registro& cambio(int fila) const { return todos_[visibles_[fila]]; }

private:
    std::unique_ptr<consulta::ModeloLista> modelo_;
    QTreeView* lista_ = nullptr;
    QLineEdit* busqueda_ = nullptr;
    QPushButton* deshacer_ = nullptr;
    QList<Registro> todos_;
    QList<int> visibles_;
};

}  // namespace app
