#pragma once
// Errors carry a number and a description, the way the program reports them
// ("Error No. 57: ..."). File errors take the numbers of the platform the
// backups come from, so that messages and the device-error case read the same.
#include <QString>
#include <stdexcept>

namespace restaura {

namespace NumError {
constexpr int ArchivoNoEncontrado = 53;
constexpr int ErrorES = 57;             // input/output error of the device
constexpr int DiscoLleno = 61;
constexpr int EntradaPasadaFin = 62;    // read past the end of the file
constexpr int PermisoDenegado = 70;
constexpr int DiscoNoPreparado = 71;    // no medium in the drive
constexpr int AccesoRuta = 75;
constexpr int RutaNoEncontrada = 76;
constexpr int NombreIncorrecto = 52;
constexpr int DemasiadosArchivos = 67;  // too many files open
// Other errors of the system: this base plus the system's own error number,
// so that each keeps its own number and is never taken for a device error.
constexpr int BaseSistema = 1000;
constexpr int ConexionCerrada = 3709;
constexpr int CampoInexistente = 3265;
// The provider's general failure: a driver that fails, and a server that
// cannot be reached, are reported under this one number.
constexpr int FallaProveedor = -2147467259;
constexpr int ServidorInalcanzable = FallaProveedor;
constexpr int Desbordamiento = 6;       // a number beyond its type
constexpr int TiposNoCoinciden = 13;
constexpr int ObjetoNoEstablecido = 91;  // a connection or result set that is not there
constexpr int ObjetoAbierto = 3705;
constexpr int SentenciaRechazada = -2147217900;
}  // namespace NumError

class Falla : public std::runtime_error {
 public:
  Falla(int numero, const QString& descripcion)
      : std::runtime_error(descripcion.toStdString()), numero_(numero), descripcion_(descripcion) {}
  int Numero() const { return numero_; }
  const QString& Descripcion() const { return descripcion_; }

 private:
  int numero_;
  QString descripcion_;
};

// The number and description of a C library errno, as the program reports it.
Falla FallaDeErrno(int err, const QString& ruta = {});
// The description of a C library errno in Spanish, as the rest of the
// program speaks (the C library's own texts are English here).
QString TextoErrorDelSistema(int err);

// The one text of an error the program reports as it is: "Error No.", the
// number, ": " and the description. The restore's own handlers write one
// blank before the number (Blanco); the disk prompt and the replacement
// write the number as the platform converts it, a blank only when it is not
// negative (ComoTexto).
enum class FormaNumero { Blanco, ComoTexto };
QString TextoError(int numero, const QString& descripcion, FormaNumero forma = FormaNumero::Blanco);
inline QString TextoError(const Falla& f, FormaNumero forma = FormaNumero::Blanco) {
  return TextoError(f.Numero(), f.Descripcion(), forma);
}

// The message of a row the server refused for one of its values, written
// the same wherever a row is added or changed.
QString TextoValorIncorrecto(const QString& tabla, const QString& detalle);
// The message of a row the server did not add: for a refused value, the one
// above (`detalle`: the statement or the server's words); otherwise the
// general one, which names the table.
QString TextoRegistroNoAgregado(int numero, const QString& tabla, const QString& detalle);

// A number beyond the range of its type (a sale number past the largest).
inline Falla FallaDesbordamiento() { return Falla(NumError::Desbordamiento, QStringLiteral("Desbordamiento")); }

// Number as the platform's number-to-text conversion writes it:
// a leading blank when not negative, a minus sign otherwise.
QString NumeroConEspacio(int numero);

}  // namespace restaura
