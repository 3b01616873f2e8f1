// Placeholder so the client library is never empty while subsystems grow.
namespace domino {}
