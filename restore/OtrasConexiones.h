#pragma once
// Before a restore: nobody else may be using the companies' databases.
namespace restaura {

// Looks at the server's process list for other connections to the current
// company and to the companies' databases in general ("datos…", the general
// database). When there are some, shows who; with `pregunta`, asks to retry
// (looks again) or cancel, otherwise says the restore goes on all the same.
// A program user without the PROCESS privilege sees only its own sessions:
// that is said first. True when the restore may go on (also when the list
// could not be read); false when cancelled.
bool RevisaOtrasConexiones(bool pregunta);

}  // namespace restaura
