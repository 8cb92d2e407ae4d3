'use strict';

// The data the server starts from and returns to on reset. Ids are readable on
// purpose: tests name them. Times are laid out backwards from the reset time, so
// the demo always looks recent and the order of messages never changes.

const DEMO_USER_ID = 'user-demo';
const DEMO_PHONE = '+85512345678';
const DEMO_PASSWORD = 'talvio-demo';

const MINUTE = 60 * 1000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

function person(id, firstName, lastName, phone, jobTitle, extra) {
  return {
    id,
    name: `${firstName} ${lastName}`,
    firstName,
    lastName,
    username: firstName.toLowerCase(),
    phone,
    jobTitle,
    avatarUrl: null,
    accountStatus: 'active',
    ...(extra || {}),
  };
}

// The demo user's password serves sign-in only; answers never carry it.
const PEOPLE = [
  person(DEMO_USER_ID, 'Alex', 'Morgan', DEMO_PHONE, 'Product designer', { password: DEMO_PASSWORD }),
  // The second demo account: signs in too, so that two apps can call each other.
  person('user-anna', 'Anna', 'Keller', '+85512555679', 'Engineering manager', { password: DEMO_PASSWORD }),
  person('user-bruno', 'Bruno', 'Silva', '+15550100102', 'Backend developer'),
  person('user-chiara', 'Chiara', 'Romano', '+15550100103', 'QA engineer'),
  person('user-daniel', 'Daniel', 'Okafor', '+15550100104', 'UI designer'),
  person('user-eva', 'Eva', 'Lindqvist', '+15550100105', 'Product manager'),
  person('user-farid', 'Farid', 'Haddad', '+15550100106', 'Support lead'),
  person('user-grace', 'Grace', 'Liu', '+15550100107', 'Data analyst'),
  person('user-henrik', 'Henrik', 'Jensen', '+15550100108', 'Account executive', { accountStatus: 'deactivated' }),
];

// Who was last seen when, as an offset before the reset time (null: online now).
const LAST_SEEN = {
  'user-anna': null,
  'user-bruno': 5 * MINUTE,
  'user-chiara': 2 * HOUR,
  'user-daniel': null,
  'user-eva': 30 * MINUTE,
  'user-farid': 1 * DAY,
  'user-grace': 3 * HOUR,
  'user-henrik': 20 * DAY,
};

// Chats with their members and their messages as [sender, text, age]; ages are
// offsets before the reset time and must fall as the list goes on.
const CHATS = [
  {
    id: 'chat-anna',
    type: 'PRIVATE',
    members: [[DEMO_USER_ID, 'MEMBER'], ['user-anna', 'MEMBER']],
    age: 30 * DAY,
    messages: [
      ['user-anna', 'Morning! Do you have a minute for the onboarding flow?', 26 * HOUR],
      [DEMO_USER_ID, 'Sure, after stand-up.', 26 * HOUR - 4 * MINUTE],
      ['user-anna', 'Great. The second screen feels crowded on small windows.', 25 * HOUR],
      [DEMO_USER_ID, 'Agreed, I will try a two-step version.', 25 * HOUR - 10 * MINUTE],
      ['user-anna', 'Can you share a draft by Thursday?', 40 * MINUTE],
      ['user-anna', 'No rush if the release slips.', 39 * MINUTE],
    ],
    unreadFor: { [DEMO_USER_ID]: 2 },
  },
  {
    id: 'chat-bruno',
    type: 'PRIVATE',
    members: [[DEMO_USER_ID, 'MEMBER'], ['user-bruno', 'MEMBER']],
    age: 20 * DAY,
    messages: [
      [DEMO_USER_ID, 'Is the staging API up again?', 3 * HOUR],
      ['user-bruno', 'Yes, the database migration finished.', 3 * HOUR - 2 * MINUTE],
      ['user-bruno', 'Let me know if search is still slow for you.', 3 * HOUR - 3 * MINUTE],
      [DEMO_USER_ID, 'Much faster now, thanks!', 2 * HOUR],
    ],
  },
  {
    id: 'chat-chiara',
    type: 'PRIVATE',
    members: [[DEMO_USER_ID, 'MEMBER'], ['user-chiara', 'MEMBER']],
    age: 12 * DAY,
    messages: [
      ['user-chiara', 'I found a crash when sending an empty caption.', 2 * DAY],
      [DEMO_USER_ID, 'Which build?', 2 * DAY - 15 * MINUTE],
      ['user-chiara', 'The nightly from Monday.', 2 * DAY - 20 * MINUTE],
      ['user-chiara', 'Steps are in the tracker.', 2 * DAY - 21 * MINUTE],
    ],
  },
  {
    id: 'chat-eva',
    type: 'PRIVATE',
    members: [[DEMO_USER_ID, 'MEMBER'], ['user-eva', 'MEMBER']],
    age: 9 * DAY,
    messages: [
      ['user-eva', 'The customer call moved to 3 pm.', 5 * HOUR],
      [DEMO_USER_ID, 'Noted, I will join.', 5 * HOUR - 1 * MINUTE],
    ],
  },
  {
    id: 'chat-henrik',
    type: 'PRIVATE',
    members: [[DEMO_USER_ID, 'MEMBER'], ['user-henrik', 'MEMBER']],
    age: 60 * DAY,
    messages: [
      ['user-henrik', 'Thanks for all the help this year!', 21 * DAY],
      [DEMO_USER_ID, 'Good luck with the new role, Henrik.', 21 * DAY - 30 * MINUTE],
    ],
  },
  {
    id: 'chat-design',
    type: 'GROUP',
    title: 'Design team',
    description: 'Reviews, critiques and the weekly design sync.',
    createdBy: DEMO_USER_ID,
    members: [[DEMO_USER_ID, 'OWNER'], ['user-daniel', 'ADMIN'], ['user-eva', 'MEMBER'], ['user-anna', 'MEMBER']],
    age: 40 * DAY,
    messages: [
      ['user-daniel', 'New icon set is in the shared folder.', 6 * HOUR],
      ['user-eva', 'Love the rounded corners.', 5 * HOUR + 50 * MINUTE],
      [DEMO_USER_ID, 'Let us keep stroke width at 1.5 everywhere.', 5 * HOUR + 40 * MINUTE],
      ['user-daniel', 'Done. Updated the export script too.', 4 * HOUR],
      ['user-anna', 'Design review moves to Friday this week.', 1 * HOUR],
      ['user-daniel', '@Alex can you present the chat list changes?', 20 * MINUTE],
    ],
    unreadFor: { [DEMO_USER_ID]: 2 },
    settingsFor: { [DEMO_USER_ID]: { pinned: true } },
  },
  {
    id: 'chat-release',
    type: 'GROUP',
    title: 'Release 2.4',
    description: 'Everything about the next desktop release.',
    createdBy: 'user-bruno',
    members: [
      ['user-bruno', 'OWNER'],
      [DEMO_USER_ID, 'MEMBER'],
      ['user-chiara', 'ADMIN'],
      ['user-grace', 'MEMBER'],
      ['user-farid', 'MEMBER'],
    ],
    age: 14 * DAY,
    messages: [
      ['user-bruno', 'Code freeze is on Wednesday.', 3 * DAY],
      ['user-chiara', 'Regression run starts Thursday morning.', 3 * DAY - 1 * HOUR],
      ['user-grace', 'Crash rate is down to 0.2% on the beta.', 2 * DAY],
      ['user-farid', 'Support has two open tickets about notifications.', 1 * DAY + 2 * HOUR],
      ['user-bruno', 'I will look at them today.', 1 * DAY + 1 * HOUR],
      [DEMO_USER_ID, 'Release notes draft is ready for review.', 1 * DAY],
      ['user-chiara', 'All blockers closed.', 90 * MINUTE],
      ['user-bruno', 'Shipping tomorrow at 10.', 70 * MINUTE],
    ],
    unreadFor: { [DEMO_USER_ID]: 2 },
  },
  {
    id: 'chat-lunch',
    type: 'GROUP',
    title: 'Lunch club',
    description: null,
    createdBy: DEMO_USER_ID,
    members: [
      [DEMO_USER_ID, 'ADMIN'],
      ['user-anna', 'OWNER'],
      ['user-bruno', 'MEMBER'],
      ['user-chiara', 'MEMBER'],
      ['user-daniel', 'MEMBER'],
      ['user-eva', 'MEMBER'],
      ['user-farid', 'MEMBER'],
      ['user-grace', 'MEMBER'],
    ],
    age: 90 * DAY,
    messages: [
      ['user-grace', 'Ramen today?', 4 * DAY],
      ['user-farid', 'I am in.', 4 * DAY - 5 * MINUTE],
      ['user-anna', 'Same, 12:30 at the lobby.', 4 * DAY - 7 * MINUTE],
      ['user-daniel', 'Running late, order for me please.', 4 * DAY - 40 * MINUTE],
      ['user-eva', 'Tacos on Friday?', 10 * HOUR],
    ],
    settingsFor: { [DEMO_USER_ID]: { muted: true, mutedUntil: '9999-12-31T00:00:00.000Z' } },
  },
];

function iso(ms) {
  return new Date(ms).toISOString();
}

// Builds the state of a seed: { users, chats, messages } keyed as the store keeps them.
function buildSeed(name, now) {
  const users = new Map();
  const chats = new Map();
  const messages = new Map();
  if (name === 'empty') return { users, chats, messages };
  if (name !== 'demo') throw new Error(`unknown seed "${name}"`);

  const base = Math.floor(now / MINUTE) * MINUTE;
  for (const p of PEOPLE) {
    const lastSeen = LAST_SEEN[p.id];
    users.set(p.id, {
      ...p,
      isOnline: p.id === DEMO_USER_ID || lastSeen === null,
      lastSeenAt: lastSeen === null || lastSeen === undefined ? null : iso(base - lastSeen),
    });
  }

  let messageNumber = 0;
  for (const c of CHATS) {
    const list = c.messages.map(([senderId, text, age], i) => {
      messageNumber += 1;
      return {
        id: `msg-${String(messageNumber).padStart(3, '0')}`,
        chatId: c.id,
        seq: i + 1,
        type: 'TEXT',
        text,
        senderId,
        replyToId: null,
        reactions: [],
        mentions: [],
        forwarded: false,
        editedAt: null,
        deleted: false,
        createdAt: iso(base - age),
        updatedAt: iso(base - age),
      };
    });
    const lastSeq = list.length;
    const unread = c.unreadFor || {};
    chats.set(c.id, {
      id: c.id,
      type: c.type,
      title: c.title || null,
      description: c.description || null,
      photo: null,
      createdAt: iso(base - c.age),
      createdBy: c.createdBy || c.members[0][0],
      onlyAdminsCanAddMembers: true,
      onlyAdminsCanPin: false,
      pins: [],
      pinsUpdatedAt: null,
      members: c.members.map(([userId, role]) => ({
        userId,
        role,
        joinedAt: iso(base - c.age),
        lastReadSeq: Math.max(0, lastSeq - (unread[userId] || 0)),
        muted: false,
        mutedUntil: null,
        pinned: false,
        archived: false,
        ...((c.settingsFor || {})[userId] || {}),
      })),
    });
    messages.set(c.id, list);
  }
  return { users, chats, messages };
}

module.exports = { buildSeed, DEMO_USER_ID, DEMO_PHONE, DEMO_PASSWORD };
