// A test identity provider on loopback: a real OpenID provider
// (oidc-provider) with one native client and one user who is signed in
// and consents without anybody at a browser, and a social network's
// authorization, token and profile endpoints under /social and /graph.
//
//   node provider.mjs [CLIENT_ID]
//
// Prints {"issuer": "http://127.0.0.1:PORT"} on its first line once it
// listens, and stops when its standard input closes.
import http from 'node:http';
import { randomBytes } from 'node:crypto';
import Provider from 'oidc-provider';

const clientId = process.argv[2] || 'domino-test';
const user = { sub: 'test-user-1', name: 'Tess Provider', email: 'tess@example.test' };

const server = http.createServer();
server.listen(0, '127.0.0.1', () => {
  const port = server.address().port;
  const issuer = `http://127.0.0.1:${port}`;
  const picture = `${issuer}/avatar.jpg`;

  const provider = new Provider(issuer, {
    clients: [{
      client_id: clientId,
      application_type: 'native',
      token_endpoint_auth_method: 'none',
      grant_types: ['authorization_code'],
      response_types: ['code'],
      redirect_uris: ['http://127.0.0.1/'],
    }],
    claims: { openid: ['sub'], profile: ['name', 'picture'], email: ['email'] },
    features: { devInteractions: { enabled: false } },
    interactions: { url: (ctx, interaction) => `/interaction/${interaction.uid}` },
    cookies: { keys: [randomBytes(16).toString('hex')] },
    async findAccount(ctx, id) {
      return { accountId: id, claims: async () => ({ ...user, sub: id, picture }) };
    },
  });

  // The interaction: sign the test user in, then grant what was asked.
  async function interaction(req, res) {
    try {
      const details = await provider.interactionDetails(req, res);
      if (details.prompt.name === 'login') {
        await provider.interactionFinished(req, res, { login: { accountId: user.sub } },
                                           { mergeWithLastSubmission: false });
        return;
      }
      const grant = details.grantId ? await provider.Grant.find(details.grantId)
                                    : new provider.Grant({ accountId: details.session.accountId,
                                                           clientId: details.params.client_id });
      if (details.prompt.details.missingOIDCScope)
        grant.addOIDCScope(details.prompt.details.missingOIDCScope.join(' '));
      if (details.prompt.details.missingOIDCClaims)
        grant.addOIDCClaims(details.prompt.details.missingOIDCClaims);
      const grantId = await grant.save();
      await provider.interactionFinished(req, res, { consent: { grantId } },
                                         { mergeWithLastSubmission: true });
    } catch (e) {
      res.statusCode = 500;
      res.end(String(e));
    }
  }

  // The social network: codes and tokens in memory.
  const codes = new Map();
  const tokens = new Set();
  function social(req, res, url) {
    const json = (status, body) => {
      res.writeHead(status, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify(body));
    };
    if (url.pathname === '/social/authorize') {
      const code = randomBytes(12).toString('hex');
      codes.set(code, url.searchParams.get('redirect_uri'));
      const back = new URL(url.searchParams.get('redirect_uri'));
      back.searchParams.set('code', code);
      if (url.searchParams.get('state')) back.searchParams.set('state', url.searchParams.get('state'));
      res.writeHead(302, { Location: back.toString() });
      res.end();
      return;
    }
    if (url.pathname === '/social/token') {
      let body = '';
      req.on('data', (c) => { body += c; });
      req.on('end', () => {
        const form = new URLSearchParams(body);
        if (!codes.has(form.get('code'))) return json(400, { error: 'invalid_grant' });
        codes.delete(form.get('code'));
        const token = 'social-' + randomBytes(12).toString('hex');
        tokens.add(token);
        json(200, { access_token: token, token_type: 'bearer', expires_in: 3600 });
      });
      return;
    }
    const auth = (req.headers.authorization || '').replace(/^Bearer /, '');
    if (!tokens.has(auth) && auth !== 'social-good-token')
      return json(401, { error: { message: 'Invalid OAuth access token', code: 190 } });
    const fields = url.searchParams.get('fields') || '';
    if (url.pathname === '/graph/me/picture') {
      res.writeHead(302, { Location: picture });
      res.end();
    } else if (url.pathname === '/graph/me' && fields.startsWith('location')) {
      json(200, { location: { location: { country: 'Venezuela', country_code: 'VE' } }, id: '4711' });
    } else if (url.pathname === '/graph/me') {
      json(200, { id: '4711', name: 'Sol Social' });
    } else {
      json(404, { error: { message: 'unknown path' } });
    }
  }

  const oidc = provider.callback();
  server.on('request', (req, res) => {
    const url = new URL(req.url, issuer);
    if (url.pathname.startsWith('/interaction/')) return interaction(req, res);
    if (url.pathname.startsWith('/social/') || url.pathname.startsWith('/graph/'))
      return social(req, res, url);
    if (url.pathname === '/avatar.jpg') {
      // A 1x1 grey JPEG.
      res.writeHead(200, { 'Content-Type': 'image/jpeg' });
      res.end(Buffer.from(
        '/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8UHRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/wAALCAABAAEBAREA/8QAFAABAAAAAAAAAAAAAAAAAAAACf/EABQQAQAAAAAAAAAAAAAAAAAAAAD/2gAIAQEAAD8AKp//2Q==',
        'base64'));
      return;
    }
    oidc(req, res);
  });
  process.stdout.write(JSON.stringify({ issuer }) + '\n');
});

process.stdin.resume();
process.stdin.on('end', () => process.exit(0));
