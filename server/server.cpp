// The game server's library; its parts arrive with the server's issues.
namespace dominod {}
