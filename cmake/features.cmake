# What each feature of src/features/ may use of the others (CONTRIBUTING.md,
# "Layers"). One line per use, "user -> used: why". cmake/check_layers.cmake
# refuses an include of another feature that no line allows, a line that no
# include needs, and uses that go round in a circle.
set(TALVIO_FEATURE_USES
  "account -> auth: the account's screens act on the signed-in session and show its form errors"
  "account -> people: my profile is a person, read and written through the people repository"
  "app_lock -> auth: a forgotten passcode signs out"
  "app_lock -> policy: the lock's rules and time-out come from the security policy"
  "auth -> devices: a sign-in that waits for approval names the device that asks"
  "auth -> policy: sign-in refreshes the security policy and offers access requests while it allows them"
  "blocking -> people: the blocked list carries people and shows them in the people surface"
  "calls -> auth: calls ask for the session's own user"
  "calls -> blocking: a blocked peer cannot be called"
  "calls -> chats: a call belongs to a chat, and call back opens the chat"
  "calls -> messages: a call is offered and opened from the conversation"
  "calls -> people: a call shows its peers and opens their profiles"
  "calls -> voice: the call's audio records and plays through the voice devices"
  "chats -> account: the chat list shows my own profile"
  "chats -> auth: the chat repository works for the session's own user"
  "chats -> blocking: a chat with a blocked peer says so"
  "chats -> media: a chat's wire form carries its media's"
  "chats -> messages: a chat carries its last message, its reactions and their states"
  "chats -> people: a chat names its peer and shows their presence"
  "conversation -> blocking: a conversation with a blocked peer says so and offers the blocked list"
  "conversation -> chats: a conversation is a chat's, shown with its header"
  "conversation -> devices: the conversation shows the new device banner"
  "conversation -> groups: a group's conversation shows its members online, mentions them and opens its info"
  "conversation -> media: the conversation shows media in its rows, attaches it and takes it dropped"
  "conversation -> messages: a conversation shows a chat's messages and acts on them"
  "conversation -> profile: the two-pane conversation shows its peer's profile beside it"
  "conversation -> people: the conversation shows its peer and opens their profile"
  "conversation -> stickers: stickers show in the rows and are chosen in the composer's panel"
  "conversation -> voice: voice messages play in the rows and are recorded in the composer"
  "devices -> policy: the device list follows the policy's session limits"
  "groups -> account: a group names me among its members"
  "groups -> chats: a group is a chat on the wire and in the chat list"
  "groups -> media: a group's shared items show media tiles and the viewer"
  "groups -> messages: a group's shared items and search are its chat's messages"
  "groups -> people: a group's members are people, picked in the people picker"
  "groups -> voice: a group's shared voice messages play"
  "media -> chats: media is sent to, dropped on and previewed for a chat"
  "media -> messages: media is the attachments of messages, sent and shown in the conversation"
  "media -> people: sent media is mine"
  "messages -> blocking: a direct chat's peer and the forward targets leave out the blocked"
  "messages -> chats: messages are a chat's, and the last one updates the chat"
  "messages -> media: a message's wire form carries its media's, and the outbox sends through the media's uploader"
  "messages -> people: messages name their senders and a direct chat its peer"
  "notifications -> auth: notifications are the session's"
  "notifications -> chats: a notification opens and mutes a chat"
  "notifications -> messages: polled notifications carry messages"
  "notifications -> people: a notification names its sender"
  "notifications -> policy: the policy decides whether previews show"
  "people -> auth: the people repository works for the session"
  "profile -> blocking: a profile blocks and unblocks its person"
  "profile -> chats: a profile opens the direct chat with its person"
  "profile -> people: a profile shows a person and their presence"
  "reports -> auth: a report's form errors read as the sign-in forms' do"
  "reports -> blocking: a report can block the reported person"
  "reports -> messages: a reported message is quoted"
  "reports -> people: a report names the reported person"
  "search -> chats: global search finds chats and labels them as the chat list does"
  "search -> messages: global search finds messages and opens them in their conversation"
  "search -> people: global search finds people and opens their profiles"
  "settings -> account: the settings home shows my profile"
  "settings -> app_lock: the settings home shows the app lock"
  "settings -> auth: the settings home signs out"
  "settings -> blocking: the settings home shows how many people are blocked"
  "settings -> devices: the settings home shows the devices"
  "stickers -> messages: a sticker is sent as a message"
  "stickers -> people: sent stickers are mine"
  "stickers -> search: the sticker panel's search rows are search rows"
  "support -> account: a support request names my account"
  "voice -> media: a voice message is sent and stored as media"
  "voice -> messages: a voice message is a message with an attachment"
  "voice -> people: recorded voice messages are mine"
)

# Uses of TALVIO_FEATURE_USES that still close a circle, as "user -> used". The
# check passes over them when it looks for circles and names one that closes
# none; each goes from here (and its include from the tree) when its circle is
# broken, and none is added.
set(TALVIO_FEATURE_TANGLES
  # The media's screens name the chat they send to, while the chat's wire form
  # nests the media's.
  "chats -> media"
  # Messages are a chat's, while a chat's preview, last message and system
  # lines are message contents and states (chats/domain).
  "chats -> messages"
  # The media's values are the attachments of messages, while a message's wire
  # form nests the media's and the outbox takes the media's uploader.
  "messages -> media"
)
